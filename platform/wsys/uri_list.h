#pragma once

// File lists as other programs read and write them on X11: `text/uri-list`
// (RFC 2483) of `file://` URIs, and GNOME's `x-special/gnome-copied-files`.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wsys::uri_list {

// The path as a `file://` URI, every byte outside RFC 3986's unreserved
// set and "/" percent-encoded.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);
// Each path's URI followed by CR LF.
[[nodiscard]] std::string write_uri_list(const std::vector<std::filesystem::path>& paths);
// "copy", then each URI on a line of its own.
[[nodiscard]] std::string write_gnome_copied_files(const std::vector<std::filesystem::path>& paths);

// The local paths of a URI list: `file://` URIs whose host is empty or
// "localhost", percent-decoded; comments, other schemes and hosts,
// relative paths and paths holding NUL are left out.
[[nodiscard]] std::vector<std::filesystem::path> read_uri_list(std::string_view text);
// The same for `x-special/gnome-copied-files`, whose first line is the
// action.
[[nodiscard]] std::vector<std::filesystem::path> read_gnome_copied_files(std::string_view text);

}  // namespace wsys::uri_list
