#pragma once

// What the match history's filter tabs, cards, card menus and delete
// dialog do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {

struct AppState;

// Closes a card menu whose row no longer stands at its position; every
// action on the list does this first.
void drop_stale_history_menu(AppState& state);

void select_queue_filter(AppState& state, std::uint8_t value);
// Opens the review of a card's recording.
void open_history_recording(AppState& state, std::string_view recording_id);
void open_history_menu(AppState& state, std::size_t position, std::string recording_id);
void close_history_menu(AppState& state);
// The card menu's "Delete": the recording waits for the dialog's answer.
void ask_history_delete(AppState& state, std::string recording_id);
void cancel_history_delete(AppState& state);

// The dialog's "Yes": deletes the pending recording's timeline and video
// (only inside the recordings folders), then drops its row and says
// "Recording deleted"; a file that stays gives its error and keeps the row.
void history_delete_entry(AppState& state);

}  // namespace morvex
