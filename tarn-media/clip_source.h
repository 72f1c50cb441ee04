#pragma once

// What a video player may open: a plain local media file (links followed to
// a regular file) or an HTTP(S) URL. Everything else is refused with a
// short text naming the input.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace tarn {

struct ClipSource {
  struct Path {
    std::filesystem::path path;
  };
  struct Url {
    std::string url;
  };
  std::variant<Path, Url> kind;
};

struct ResolvedClip {
  struct Local {
    std::string extension;       // lower case, one of the accepted media types
    std::filesystem::path path;  // absolute
  };
  struct Remote {
    std::string url;
  };
  std::variant<Local, Remote> kind;
};

[[nodiscard]] base::Result<ResolvedClip> resolve_clip_source(const ClipSource& source);
[[nodiscard]] base::Result<ResolvedClip::Local> check_local_media_path(std::string_view path);
// The lower-case extension when it is an accepted media type.
[[nodiscard]] std::optional<std::string> media_file_extension(std::string_view path);

}  // namespace tarn
