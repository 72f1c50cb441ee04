/*
 * Treats the clips folder as plain files: it turns directory entries into clips, derives the paths
 * of the metadata and the thumbnail that belong to a video, and cleans text for use in file names.
 * clip_entry_from_file ties these together, reading the metadata first and then comparing the
 * thumbnail's time with the video's. Most filesystem errors end in an empty optional or a fallback
 * path, so one bad file does not spoil a listing.
 */
#include "src/clips.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/utf8.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "platform/os/read_file.h"
#include "platform/os/write_file.h"
#include "platform/os/xdg.h"
#include "src/daemon_dirs.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxMetadataFile = 64 * 1024;

bool alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  // The alphabetic property does not cover decimal digits, so numbers are tested by category. This
  // also lets in characters such as "½".
  int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Calls `visit` with each code point and its bytes; an ill-formed byte is
// passed alone with a negative code point.
template <class Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // ICU's macro works on int32_t offsets, so the text must be shorter than 2 GiB.
  auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    int32_t start = at;
    UChar32 c;
    // U8_NEXT advances `at` itself, which is why the loop header has no increment. For "é" it
    // moves by 2, and both bytes reach `visit` as one piece.
    U8_NEXT(bytes, at, length, c);
    visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
  }
}

// The extension of a file name as the clips folder reads it: the text after
// the last dot, where a dot that starts the name does not count.
std::optional<std::string> extension_of(const fs::path& path) {
  std::string name = path.filename().native();
  // The last dot of ".." is at 1, not 0, so without this test the name would count as having an
  // empty extension.
  if (name == "..") return std::nullopt;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// A missing file, broken JSON or an id that is not a string all give nothing, so bad metadata
// costs a clip only its link to the recording.
std::optional<std::string> read_recording_id(const fs::path& metadata) {
  auto text = os::read_file(metadata, kMaxMetadataFile);
  if (!text) return std::nullopt;
  auto value = json::parse(*text);
  if (!value) return std::nullopt;
  const json::Value* id = json::member(*value, "recording_id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

fs::path clips_dir() {
  fs::path folder = recordings_dir() / "clips";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder;
}

std::string safe_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
    // Ill-formed input has a negative code point and becomes "_" as well, so the result is valid
    // UTF-8. "Ace! 1/2" gives "Ace__1_2".
    if (c >= 0 && (alphanumeric(c) || c == '-' || c == '.' || c == '_')) {
      out.append(bytes);
    } else {
      out.push_back('_');
    }
  });
  // "." and ".." would name the folder itself or its parent.
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) {
    out.assign(out.size(), '_');
  }
  return out;
}

std::string clip_stem_from_title(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
    bool control = (c >= 0 && c <= 0x1f) || (c >= 0x7f && c <= 0x9f);
    // The bound 0x80 must be tested before the cast: U+012F cut down to a char would be 0x2F, a
    // slash. Ill-formed bytes match neither test and are kept, unlike in safe_file_name.
    bool reserved = c >= 0 && c < 0x80 &&
                    std::string_view("\"*/:<>?\\|").find(char(c)) != std::string_view::npos;
    if (control || reserved) {
      out.push_back('-');
    } else {
      out.append(bytes);
    }
  });
  return out;
}

std::string clean_clip_title(std::string_view title) {
  constexpr std::size_t kMostCharacters = 80;
  const std::string stem = clip_stem_from_title(title);
  std::string out;
  std::size_t characters = 0;
  for_each_code_point(stem, [&](UChar32, std::string_view bytes) {
    // Counts code points, not bytes, so the cut never splits a multi-byte character.
    if (characters++ < kMostCharacters) out.append(bytes);
  });
  // Trimming follows the cut, so a space that the cut leaves at the end goes too. "  Ace. " gives
  // "Ace"; a title of dots and spaces alone gives an empty name, which the caller must handle.
  const std::size_t first = out.find_first_not_of(". ");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(". ") - first + 1);
}

void rename_clip_metadata(const fs::path& old_video, const fs::path& new_video,
                          const std::optional<std::string>& recording_id) {
  std::error_code error;
  // Whatever made the rename fail, a known id is enough to write the file anew. After a successful
  // rename the id is not compared with the file's content.
  fs::rename(clip_metadata_path(old_video), clip_metadata_path(new_video), error);
  if (!error || !recording_id) return;
  (void)write_clip_metadata(new_video, *recording_id);
}

std::optional<ClipEntry> clip_entry_from_file(const fs::directory_entry& entry) {
  auto extension = extension_of(entry.path());
  if (!extension || *extension != "mp4") return std::nullopt;
  std::error_code error;
  std::uint64_t size = entry.file_size(error);
  if (error) return std::nullopt;
  fs::file_time_type modified = entry.last_write_time(error);
  if (error) return std::nullopt;

  std::string file_name = entry.path().filename().native();
  ClipEntry clip;
  // The extension test guarantees at least five bytes, as in "a.mp4", so taking off 4 cannot
  // underflow. The name may differ from the file's bytes after the lossy conversion; the path
  // keeps them.
  clip.name = base::utf8_lossy(std::string_view(file_name).substr(0, file_name.size() - 4));
  clip.path = entry.path();
  clip.size = size;
  clip.modified = modified;
  clip.recording_id = read_recording_id(clip_metadata_path(entry.path()));
  // Has to come after name, path and modified are set, since the lookup reads all three.
  clip.thumbnail = fresh_thumbnail_path(clip);
  return clip;
}

// Equal or missing times compare as equivalent, so keeping the listing's order among them takes a
// stable sort.
bool sort_clips_newest_first(const ClipEntry& a, const ClipEntry& b) {
  if (a.modified && !b.modified) return true;
  return a.modified && b.modified && *a.modified > *b.modified;
}

fs::path clip_metadata_path(const fs::path& video) {
  // Only the last extension changes: "a.b.mp4" becomes "a.b.json".
  fs::path metadata = video;
  metadata.replace_extension("json");
  return metadata;
}

bool write_clip_metadata(const fs::path& video, std::string_view recording_id) {
  json::Value object = json::Object{{"recording_id", std::string(recording_id)}};
  auto text = json::write_compact(object);
  return text && os::replace_file(clip_metadata_path(video), *text);
}

fs::path clip_thumbnail_path(const ClipEntry& clip) {
  if (!clip.path.empty()) {
    fs::path folder = clips_dir() / "thumbs";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder / (clip.name + ".jpg");
  }
  // Unlike the branch above, this one does not create the folder.
  return user_temp_dir() / "Morvex-demo" / "thumbs" / (clip.name + ".jpg");
}

std::optional<fs::path> fresh_thumbnail_path(const ClipEntry& clip) {
  fs::path thumbnail = clip_thumbnail_path(clip);
  std::error_code error;
  fs::file_time_type written = fs::last_write_time(thumbnail, error);
  // A missing thumbnail shows up as an error, so no separate existence check is needed.
  if (error || !clip.modified || written < *clip.modified) return std::nullopt;
  return thumbnail;
}

// Only chooses a path: the cache folder may not exist yet, so a caller that writes there must
// create it.
fs::path user_temp_dir() {
  if (auto runtime = os::runtime_dir()) return *runtime;
  if (auto cache = os::cache_home()) return *cache / "Morvex" / "tmp";
  std::error_code error;
  fs::path system = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : system;
}

}  // namespace morvex
