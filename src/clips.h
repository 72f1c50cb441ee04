#pragma once

// The clips folder inside the recordings folder: one .mp4 per clip, an
// optional <name>.json naming the recording it was cut from, and a "thumbs"
// folder with one <name>.jpg per clip. The folder is the state; nothing is
// held in memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {

// One clip of the clips list.
struct ClipEntry {
  // The video file's name without its extension.
  std::string name;
  // The video file; empty for a demo clip.
  std::filesystem::path path;
  // Set only while the thumbnail is fresh.
  std::optional<std::filesystem::path> thumbnail;
  std::optional<std::string> recording_id;
  std::uint64_t size = 0;
  std::optional<std::filesystem::file_time_type> modified;
};

// recordings_dir()/clips, created with its parents when missing (a failure
// to create is ignored).
std::filesystem::path clips_dir();

// Keeps letters and numbers of any script and "-", "." and "_"; every other
// character becomes "_". A result of dots alone becomes as many "_", so it
// never names a folder or its parent. For export names and cache folders.
std::string safe_file_name(std::string_view text);

// Replaces the characters no file name may hold (" * / : < > ? \ | and the
// control characters) by "-". For renaming a clip.
std::string clip_stem_from_title(std::string_view text);

// A new clip name from a typed title: `clip_stem_from_title`, its first 80
// characters, without full stops and spaces at either end.
std::string clean_clip_title(std::string_view title);

// Renames the metadata file beside a renamed video; without one to rename,
// writes one for a known recording id. Failures are not reported.
void rename_clip_metadata(const std::filesystem::path& old_video,
                          const std::filesystem::path& new_video,
                          const std::optional<std::string>& recording_id);

// The clip of one entry of the clips folder's listing, or nothing when the
// entry's name does not end in exactly ".mp4".
std::optional<ClipEntry> clip_entry_from_file(const std::filesystem::directory_entry& entry);

// Newest first; clips without a time last; otherwise the listing's order.
bool sort_clips_newest_first(const ClipEntry& a, const ClipEntry& b);

// Writes {"recording_id":"<id>"} beside the video, replacing an older file
// whole (through a temporary file; its mode kept, a link written through).
bool write_clip_metadata(const std::filesystem::path& video, std::string_view recording_id);

// The metadata file of a clip video: its path with the extension "json".
std::filesystem::path clip_metadata_path(const std::filesystem::path& video);

// Where the clip's thumbnail lives, whether or not it exists.
std::filesystem::path clip_thumbnail_path(const ClipEntry& clip);

// The thumbnail path when that file exists and is not older than the clip.
std::optional<std::filesystem::path> fresh_thumbnail_path(const ClipEntry& clip);

// The current user's temporary folder: $XDG_RUNTIME_DIR (private to the
// user), else <XDG cache home>/Morvex/tmp, else the system's.
std::filesystem::path user_temp_dir();

}  // namespace morvex
