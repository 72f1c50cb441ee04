/*
 * Acts on the clip list: it opens, shares and deletes clips, keeps the row menu and the delete
 * question, and matches clips to the games they came from. Clips are addressed by name and looked
 * up again at each action, since the list may change between a click and its handling. Deleting
 * takes two steps, with the name waiting in pending_clip_delete until it is confirmed or
 * cancelled.
 */
#include "src/screens/clips_actions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "src/app/app_state.h"
#include "src/app/clip_screen_state.h"
#include "src/clips.h"
#include "src/format.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

// Empty text is not a number here, so a name ending in "-clip-" with nothing after it does not
// match.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `name` is what an export of the recording `id` is called. Export
// names are made file-safe, so the id is compared in that form.
bool named_after(std::string_view name, std::string_view id) {
  if (id.empty()) return false;
  // For the stem game-7, the names game-7, game-7-clip, game-7-clip-12 and game-7-highlight-3
  // match; game-71 and game-7-clip-x do not.
  std::string stem = safe_file_name(id);
  if (!name.starts_with(stem)) return false;
  std::string_view rest = name.substr(stem.size());
  if (rest.empty() || rest == "-clip") return true;
  for (std::string_view tag : {std::string_view("-clip-"), std::string_view("-highlight-")}) {
    if (rest.starts_with(tag) && all_digits(rest.substr(tag.size()))) return true;
  }
  return false;
}

}  // namespace

const HistoryEntry* clip_game(const ClipEntry& clip, const std::vector<HistoryEntry>& history) {
  auto found = [&](auto matches) -> const HistoryEntry* {
    auto it = std::ranges::find_if(history, matches);
    return it == history.end() ? nullptr : &*it;
  };
  // A stored id decides alone: if it is empty or no row has it, the name is not tried.
  if (clip.recording_id) {
    if (clip.recording_id->empty()) return nullptr;
    return found([&](const HistoryEntry& row) { return row.recording_id == *clip.recording_id; });
  }
  return found([&](const HistoryEntry& row) { return named_after(clip.name, row.recording_id); });
}

std::string clips_count_text(const std::vector<ClipEntry>& clips) {
  if (clips.empty()) return "No clips";
  std::uint64_t total = 0;
  for (const ClipEntry& clip : clips)
    total += clip.size;
  return format_quantity(clips.size(), "clip", "clips") + " · " + format_size(total);
}

// The menu remembers both row and name, so it closes when the list has shifted and another clip
// now sits at that position.
void drop_stale_clips_menu(AppState& state) {
  if (!state.clips_menu) return;
  std::size_t at = state.clips_menu->position;
  if (at >= state.clips.size() || !row_menu_open(state.clips_menu, at, state.clips[at].name))
    state.clips_menu.reset();
}

void open_listed_clip(AppState& state, std::string_view name) {
  drop_stale_clips_menu(state);
  open_clip(state, name);
}

void open_clips_menu(AppState& state, std::size_t position, std::string name) {
  state.clips_menu = RowMenu{position, std::move(name)};
}

void close_clips_menu(AppState& state) {
  state.clips_menu.reset();
}

void ask_clip_delete(AppState& state, std::string name) {
  state.clips_menu.reset();
  state.pending_clip_delete = std::move(name);
}

void cancel_clip_delete(AppState& state) {
  state.pending_clip_delete.reset();
}

void share_clip(AppState& state, std::string_view name) {
  drop_stale_clips_menu(state);
  auto clip = std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == name; });
  if (clip == state.clips.end()) return;
  if (clip->path.empty()) {
    state.show_error_text("This demo clip has no file to share");
    return;
  }
  // This only queues the path; clip_player_poll later hands the file to the clipboard and shows
  // the notice.
  state.pending_clip_copy = clip->path;
}

void delete_clip(AppState& state) {
  std::optional<std::string> name = std::exchange(state.pending_clip_delete, std::nullopt);
  if (!name) return;
  auto it = std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == *name; });
  if (it == state.clips.end()) return;
  // The index is taken before the erase, which invalidates the iterator; a failed removal uses it
  // to put the clip back in its old row.
  auto place = it - state.clips.begin();
  ClipEntry clip = std::move(*it);
  state.clips.erase(it);

  // A demo clip has no file: removing the empty path finds nothing there.
  std::error_code error;
  // A file that is already gone is no error for remove, so its clip still leaves the list.
  fs::remove(clip.path, error);
  if (error) {
    state.clips.insert(state.clips.begin() + place, std::move(clip));
    state.show_error("Could not delete the clip: " + error.message());
    return;
  }
  // The video is gone; what belonged to it goes too, whatever is left over.
  std::error_code ignored;
  fs::remove(clip_thumbnail_path(clip), ignored);
  if (!clip.path.empty()) fs::remove(clip_metadata_path(clip.path), ignored);
  state.show_notice("Clip deleted");
}

}  // namespace morvex
