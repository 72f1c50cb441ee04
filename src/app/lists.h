#pragma once

// Small list operations shared by the views, loaders and workers. Filters
// return pointers into their input, collectors owned copies; all keep the
// order of their input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/app/review_state.h"
#include "src/audio_settings.h"
#include "src/clips.h"
#include "src/game_summary.h"
#include "src/live.h"
#include "src/process.h"
#include "src/timeline.h"

namespace morvex {

struct AppState;

// The rows of the history filter's queue; kAllQueues lets every row through.
std::vector<const HistoryEntry*> filter_history_by_queue(const std::vector<HistoryEntry>& rows,
                                                         const AppState& state);

// The players of one side (true: ORDER).
std::vector<const LivePlayer*> players_of_team(const std::vector<LivePlayer>& players, bool order);

// The numbers of the tracks switched on: the tracks that go into a clip.
std::vector<std::uint32_t> selected_track_numbers(const std::vector<ReviewTrack>& tracks);

// The executable names of the application sources.
std::vector<std::string> source_exe_names(const std::vector<AudioSource>& sources);

// Iterates the pieces of a text between separators, each trimmed of white
// space; an empty piece after a final separator is a piece too.
struct SplitTrimmed {
  std::string_view text;
  char separator;
  bool done = false;
};
std::optional<std::string> split_trimmed_next(SplitTrimmed& split);
std::vector<std::string> collect_split_trimmed(std::string_view text, char separator);

// Iterates the initials of a text: the first character of each run of
// letters and digits of any script, at most `remaining` of them.
struct Initials {
  std::string_view text;
  std::size_t offset = 0;
  std::size_t remaining = 0;
};
std::optional<std::string> initials_next(Initials& initials);
std::string collect_chars(std::string_view text, std::size_t max_count);

// The rows of the files that read; the others are skipped.
std::vector<HistoryEntry> history_rows_from_files(std::span<const std::filesystem::path> files);

// The clips of an open listing; entries that are no clips are skipped.
std::optional<ClipEntry> clip_entries_next(std::filesystem::directory_iterator& it);
std::vector<ClipEntry> collect_clip_entries(std::filesystem::directory_iterator it);

// The clips folder's clips, newest first; clips without a time after them
// in listing order. An unreadable folder gives none.
std::vector<ClipEntry> list_clips();

}  // namespace morvex
