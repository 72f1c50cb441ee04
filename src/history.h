#pragma once

// The match history's operations on the timelines folder: listing, reading,
// finding a recording's video, deleting a recorded game and folding the open
// game's data into the timeline of a stopped recording.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "src/game_summary.h"
#include "src/timeline.h"

namespace morvex {

// The "*.json" entries of a folder, newest last-write time first (stable);
// an unlistable folder gives none.
std::vector<std::filesystem::path> list_timelines(const std::filesystem::path& folder);

// list_timelines over timelines_dir().
std::vector<std::filesystem::path> list_recorded_timelines();

// The history row of a finished game's timeline file. A file that does not
// parse prints a tab and "skipping <path>: <error>" to standard error.
std::optional<HistoryEntry> read_history_entry(const std::filesystem::path& path);

// The timeline named <recording_id>.json in timelines_dir(); nothing on any
// failure or for an id that is no plain file name.
std::optional<Timeline> read_timeline(std::string_view recording_id);

// The video of a recording: the stored path when it exists, else the file
// name in each folder, else a video in a folder whose name begins with the
// file name's stem ("_unknown.mp4" removed). An empty file name or stem
// finds nothing.
std::optional<std::filesystem::path> resolve_recording_video(
    const std::optional<std::filesystem::path>& video_path,
    const std::optional<std::string>& video_file,
    const std::vector<std::filesystem::path>& folders);

// Deletes a file when it exists; "could not delete <path>: <reason>".
base::Result<void> remove_if_exists(const std::filesystem::path& path);

// Deletes a recorded game's timeline, then its video. The video is deleted
// only when it lies inside one of the recordings folders.
base::Result<void> delete_recording_files(
    std::string_view recording_id, const std::optional<std::filesystem::path>& video,
    const std::vector<std::filesystem::path>& recordings_folders);

struct OpenTimeline {
  std::filesystem::path path;
  Timeline timeline;
};

// Among the four newest timeline files, the open one (no end_time) of the
// given game, else the newest open one.
std::optional<OpenTimeline> find_open_timeline(std::optional<std::uint64_t> game_id);

// Run when the recorder reports a stopped recording: deletes its files when
// asked to (the video only inside one of the recordings folders, the
// timelines only inside the timelines folder), else moves the open
// timeline's game data into the stopped recording's timeline and drops the
// open one.
base::Result<void> finish_stopped_recording(
    const std::optional<std::filesystem::path>& open_timeline_path,
    const std::filesystem::path& stopped_video_path, bool delete_recording,
    const std::vector<std::filesystem::path>& recordings_folders);

// The --games mode: prints "<count> timelines" and returns the exit code.
int print_game_count();

}  // namespace morvex
