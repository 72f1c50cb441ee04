#pragma once

// Texts for names and messages that several parts of the framework print
// or match.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

// Whether `text` is a data URL of one of the image formats: "data:image/",
// the format, then ";" or ",".
[[nodiscard]] bool is_image_data_url(std::span<const std::string_view> formats,
                                     std::string_view text);

// Each byte as two lower-case hexadecimal digits, appended.
void hex_lower(std::span<const std::uint8_t> bytes, std::string& out);

// A text made fit for one component of a socket path: backslashes,
// slashes and control characters become "-".
void pipe_name_part(std::string_view text, std::string& out);

// "name (number)", with " xcount" when count is above 1.
[[nodiscard]] std::string thread_list_entry(std::string_view name, std::uint64_t number,
                                            std::uint64_t count);

// The n-th line, from 0, among the lines that are not empty and do not
// begin with "#".
[[nodiscard]] std::optional<std::string_view> nth_plain_line(std::string_view text, std::size_t n);

}  // namespace tarn
