/*
 * Picks items out of the application's lists, cuts text into pieces or initials, and reads history
 * rows and clips from disk. The functions ending in "_next" hand out one item per call and keep
 * their place in an object the caller owns; the collect functions call them until they return
 * nothing. Filters that return pointers borrow from the vector they were given, so their results
 * last only while that vector is unchanged.
 */
#include "src/app/lists.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <system_error>

#include "base/utf8.h"
#include "src/app/app_state.h"
#include "src/format.h"
#include "src/history.h"

namespace morvex {
namespace {

// Letters and digits form a run; anything else ends it. ASCII is decided without ICU, and beyond
// it "é" counts as alphabetic and "½" as numeric.
bool in_run(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  auto code = static_cast<UChar32>(c);
  return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(code, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::vector<const HistoryEntry*> filter_history_by_queue(const std::vector<HistoryEntry>& rows,
                                                         const AppState& state) {
  std::vector<const HistoryEntry*> out;
  for (const HistoryEntry& row : rows) {
    if (state.history_filter == kAllQueues ||
        static_cast<std::uint8_t>(row.summary.queue_kind) == state.history_filter)
      out.push_back(&row);
  }
  return out;
}

std::vector<const LivePlayer*> players_of_team(const std::vector<LivePlayer>& players, bool order) {
  std::vector<const LivePlayer*> out;
  for (const LivePlayer& player : players)
    if (player.blue_team == order) out.push_back(&player);
  return out;
}

std::vector<std::uint32_t> selected_track_numbers(const std::vector<ReviewTrack>& tracks) {
  std::vector<std::uint32_t> out;
  for (const ReviewTrack& track : tracks)
    if (track.enabled) out.push_back(track.number);
  return out;
}

std::vector<std::string> source_exe_names(const std::vector<AudioSource>& sources) {
  std::vector<std::string> out;
  for (const AudioSource& source : sources)
    if (source.type == AudioSourceType::application) out.push_back(source.device);
  return out;
}

// The `done` flag tells a finished split from an empty last piece: "a, b," yields "a", "b" and an
// empty string, then nothing. Empty text yields one empty piece.
std::optional<std::string> split_trimmed_next(SplitTrimmed& split) {
  if (split.done) return std::nullopt;
  std::size_t at = split.text.find(split.separator);
  if (at == std::string_view::npos) {
    split.done = true;
    return std::string(trim_white_space(split.text));
  }
  std::string piece(trim_white_space(split.text.substr(0, at)));
  split.text.remove_prefix(at + 1);
  return piece;
}

std::vector<std::string> collect_split_trimmed(std::string_view text, char separator) {
  std::vector<std::string> out;
  SplitTrimmed split{text, separator};
  while (auto piece = split_trimmed_next(split))
    out.push_back(std::move(*piece));
  return out;
}

std::optional<std::string> initials_next(Initials& initials) {
  std::string_view text = initials.text;
  if (initials.remaining == 0) return std::nullopt;
  while (initials.offset < text.size()) {
    base::Utf8Char c = base::decode_utf8(text, initials.offset);
    std::size_t start = initials.offset;
    initials.offset += c.length;
    if (!in_run(c.code_point)) continue;
    // Skips the rest of the run, so the next call starts at a new one: "Lee Sin" gives "L", then
    // "S", and "Kai'Sa" gives "K", then "S".
    while (initials.offset < text.size()) {
      base::Utf8Char next = base::decode_utf8(text, initials.offset);
      if (!in_run(next.code_point)) break;
      initials.offset += next.length;
    }
    --initials.remaining;
    return std::string(text.substr(start, c.length));
  }
  return std::nullopt;
}

std::string collect_chars(std::string_view text, std::size_t max_count) {
  std::string out;
  Initials initials{text, 0, max_count};
  while (auto c = initials_next(initials))
    out += *c;
  return out;
}

// Files that give no entry are skipped, so a row's index need not match its file's.
std::vector<HistoryEntry> history_rows_from_files(std::span<const std::filesystem::path> files) {
  std::vector<HistoryEntry> rows;
  for (const std::filesystem::path& file : files)
    if (auto row = read_history_entry(file)) rows.push_back(std::move(*row));
  return rows;
}

std::optional<ClipEntry> clip_entries_next(std::filesystem::directory_iterator& it) {
  std::error_code error;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::optional<ClipEntry> clip = clip_entry_from_file(*it);
    if (!clip) continue;
    // Steps past the clip before returning it; otherwise the next call would find the same file
    // again and collecting would never end. If the step fails, this clip is still returned and the
    // listing ends after it.
    it.increment(error);
    if (error) it = std::filesystem::directory_iterator();
    return clip;
  }
  it = std::filesystem::directory_iterator();
  return std::nullopt;
}

// Copies of a directory iterator share one position, so the caller must not go on using its own.
std::vector<ClipEntry> collect_clip_entries(std::filesystem::directory_iterator it) {
  std::vector<ClipEntry> out;
  while (auto clip = clip_entries_next(it))
    out.push_back(std::move(*clip));
  return out;
}

// A folder that cannot be opened gives an empty list. The sort is stable, so clips that compare
// equal stay in the order the directory listed them.
std::vector<ClipEntry> list_clips() {
  std::error_code error;
  std::filesystem::directory_iterator listing(clips_dir(), error);
  if (error) return {};
  std::vector<ClipEntry> clips = collect_clip_entries(std::move(listing));
  std::ranges::stable_sort(clips, sort_clips_newest_first);
  return clips;
}

}  // namespace morvex
