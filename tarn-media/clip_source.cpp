/*
 * Turns a clip source into either a checked local file or an HTTP(S) address.
 * `resolve_clip_source` picks the branch: a `file:` URL is decoded to a path by `file_url` and
 * then passes the same `check_local_media_path` as a plain path. That check judges the text first
 * (encoding, characters, device paths, extension) and asks the file system about the file only at
 * the end. Refusals come back as a `Result` text, and no state is kept between calls.
 */
#include "tarn-media/clip_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/utf8.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 45> kMediaExtensions = {
    "ts",   "mp4",  "m4v",  "mov",  "mkv",  "avi",  "wmv",  "mpg",  "m2t",  "mts",  "tts",  "vob",
    "mod",  "tod",  "3gp",  "3g2",  "uvu",  "ogv",  "mp3",  "mpa",  "m4a",  "aac",  "adt",  "ac3",
    "ec3",  "amr",  "wav",  "aif",  "ogg",  "oga",  "mka",  "wma",  "mp4v", "webm", "mk3d", "mpeg",
    "mp2v", "m2ts", "3gp2", "3gpp", "adts", "aiff", "flac", "opus", "weba"};

constexpr char kUnsupportedPath[] = "unsupported local path: ";
constexpr char kNotPlain[] = "local media must be a plain local file path: ";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only `text` is lowered, so `prefix` has to be passed in lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == prefix;
}

bool is_separator(char c) {
  return c == '/';
}

// Controls of U+0000..U+001F and U+007F..U+009F, or a wildcard.
bool has_forbidden_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '*' || c == '?') return true;
    // U+0080..U+009F are two bytes in UTF-8, C2 and then 80..9F. No lower bound is tested because
    // the caller has checked the encoding before; C2 A0, a no-break space, passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

base::Result<ResolvedClip> file_url(std::string_view url) {
  const std::string shown(url);
  if (url.size() < 7 || !starts_with_ci(url, "file://"))
    return base::err("unsupported file URL: " + shown);
  std::string_view rest = url.substr(7);
  if (rest.empty()) return base::err("remote file URL isn't supported: " + shown);
  if (rest[0] == '/') {
    rest.remove_prefix(1);
  } else if (starts_with_ci(rest, "localhost/")) {
    rest.remove_prefix(10);
  } else {
    return base::err("remote file URL isn't supported: " + shown);
  }
  // The path part follows its own leading "/": another separator would
  // name a network share.
  if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
    return base::err("unsupported file URL: " + shown);
  // A bare `#` or `?` would start a fragment or a query. An escaped `%23` passes and becomes part
  // of the file name, while `%3F` decodes to a wildcard that the path check refuses.
  if (rest.find_first_of("#?") != std::string_view::npos)
    return base::err("unsupported file URL: " + shown);
  std::string decoded = "/";
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // Both digits must lie inside the text, so a trailing `%4` gives -1 and is refused. `%41`
    // gives 4 * 16 + 1 = 65, the letter A.
    const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
    const int lo = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0) return base::err("invalid file URL encoding: " + shown);
    decoded += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // These tests run on the decoded bytes, since escapes can hide what the raw text didn't show: a
  // leading `%2F` passes the separator test above but makes the path start with `//`.
  if (!base::is_valid_utf8(decoded)) return base::err("invalid file URL encoding: " + shown);
  if (decoded.size() > 1 && (decoded[1] == '/' || decoded[1] == '\\'))
    return base::err("remote file URL isn't supported: " + shown);
  return ResolvedClip{TRY(check_local_media_path(decoded))};
}

}  // namespace

// Looks at the last path component only: `/a.mp4/clip` has no extension, `clip.MP4` gives `mp4`,
// and a bare `.mp4` counts as one too.
std::optional<std::string> media_file_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (name.empty() || dot == std::string_view::npos) return std::nullopt;
  std::string ext = lower(name.substr(dot + 1));
  if (std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) == kMediaExtensions.end())
    return std::nullopt;
  return ext;
}

base::Result<ResolvedClip::Local> check_local_media_path(std::string_view path) {
  const std::string shown = base::utf8_lossy(path);
  if (!base::is_valid_utf8(path) || path.empty() || has_forbidden_character(path))
    return base::err(kUnsupportedPath + shown);
  // The trimmed view serves this test alone; the path goes on with its blanks.
  std::string_view trimmed = path;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
    trimmed.remove_prefix(1);
  if ((trimmed.size() >= 2 && is_separator(trimmed[0]) && is_separator(trimmed[1])) ||
      trimmed.starts_with("/dev/") || trimmed == "/dev" || trimmed.starts_with("/proc/") ||
      trimmed == "/proc" || trimmed.starts_with("/sys/") || trimmed == "/sys")
    return base::err(kNotPlain + shown);
  const auto extension = media_file_extension(path);
  if (!extension) return base::err("unsupported local media file type: " + shown);
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) return base::err("invalid local path: " + ec.message());
  // Resolving dots in the text catches paths that reach a refused directory by a detour:
  // `/tmp/../dev/x.mp4` becomes `/dev/x.mp4`.
  const std::string normal = absolute.lexically_normal().string();
  if (normal.starts_with("//") || normal.starts_with("/dev/") || normal.starts_with("/proc/") ||
      normal.starts_with("/sys/"))
    return base::err(kNotPlain + shown);
  const fs::file_status status = fs::status(absolute, ec);  // follows links
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
      return base::err("no such file: " + shown);
    return base::err("can't open " + shown + ": " + ec.message());
  }
  if (status.type() != fs::file_type::regular) return base::err("not a file: " + shown);
  // Hands back the path that was examined, not the normalized text: where a directory is a link,
  // removing `..` from the text can name another file.
  return ResolvedClip::Local{*extension, absolute};
}

base::Result<ResolvedClip> resolve_clip_source(const ClipSource& source) {
  if (const auto* path = std::get_if<ClipSource::Path>(&source.kind))
    return ResolvedClip{TRY(check_local_media_path(path->path.native()))};
  const std::string& url = std::get<ClipSource::Url>(source.kind).url;
  // `file:` matches in any case, while the HTTP schemes below match only in lower case.
  if (starts_with_ci(url, "file:")) return file_url(url);
  if (url.starts_with("http://") || url.starts_with("https://"))
    return ResolvedClip{ResolvedClip::Remote{url}};
  return base::err("unsupported URL: " + url);
}

}  // namespace tarn
