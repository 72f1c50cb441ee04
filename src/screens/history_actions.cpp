/*
 * Carries out what the match history's cards, menus and delete dialog ask for, by changing
 * AppState. Deleting takes two steps: the menu stores a recording id as pending, then the dialog
 * either clears it or has the files deleted. The row is forgotten only after the files are dealt
 * with, so an error leaves it in the list.
 */
#include "src/screens/history_actions.h"

#include <algorithm>

#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/ffmpeg.h"
#include "src/history.h"

namespace morvex {

void drop_stale_history_menu(AppState& state) {
  if (!state.history_menu) return;
  // The menu's position counts the rows the filter shows, not the whole history. If the filter
  // leaves two rows, a menu open at position 3 is dropped.
  std::vector<const HistoryEntry*> rows = filter_history_by_queue(state.history, state);
  std::size_t at = state.history_menu->position;
  if (at >= rows.size() || !row_menu_open(state.history_menu, at, rows[at]->recording_id))
    state.history_menu.reset();
}

void select_queue_filter(AppState& state, std::uint8_t value) {
  // Must come before the new filter is stored, as the check reads the filter in force.
  drop_stale_history_menu(state);
  state.history_filter = value;
}

void open_history_recording(AppState& state, std::string_view recording_id) {
  drop_stale_history_menu(state);
  state.load_review(recording_id);
}

void open_history_menu(AppState& state, std::size_t position, std::string recording_id) {
  state.history_menu = RowMenu{position, std::move(recording_id)};
}

void close_history_menu(AppState& state) {
  state.history_menu.reset();
}

void ask_history_delete(AppState& state, std::string recording_id) {
  state.history_menu.reset();
  state.pending_history_delete = std::move(recording_id);
}

void cancel_history_delete(AppState& state) {
  state.pending_history_delete.reset();
}

void history_delete_entry(AppState& state) {
  // Takes the id and clears the pending deletion at once, so no way out of this function leaves it
  // pending, and a second call does nothing.
  std::optional<std::string> id = std::exchange(state.pending_history_delete, std::nullopt);
  if (!id) return;
  if (state.review.timeline && state.review.timeline->recording_id == *id)
    close_review(state.review);
  auto row = std::ranges::find_if(state.history,
                                  [&](const HistoryEntry& r) { return r.recording_id == *id; });
  if (row == state.history.end()) return;
  HistoryEntry entry = *row;
  std::vector<std::filesystem::path> folders = state.recording_folders();
  std::optional<std::filesystem::path> video =
      resolve_recording_video(entry.video_path, entry.video_file, folders);
  base::Result<void> deleted = delete_recording_files(*id, video, folders);
  // The tracks extracted for its review go with the game.
  if (deleted && (video || entry.video_file))
    deleted = remove_review_audio(review_audio_key(entry.video_file, video.value_or("")));
  if (!deleted) {
    state.show_error(std::move(deleted.error()));
    return;
  }
  state.forget_recording(*id);
  state.show_notice("Recording deleted");
}

}  // namespace morvex
