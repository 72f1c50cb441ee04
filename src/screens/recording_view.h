#pragma once

// The live recording screen: its head with the two stop buttons, the live
// panel of the local player, both teams, the card of facts about the
// recording, and the stop-and-delete dialog with its actions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;
struct Settings;

tarn::El recording_view(const AppState& state, const AppPalette& palette);

// One row of the "This recording" card, keyed "detail-" + `id`.
tarn::El recording_details(const AppPalette& palette, std::string_view id, std::string_view label,
                           std::string value);

// The raised box with the local player's champion, the two clocks and the
// five live figures (or the waiting block).
tarn::El live_score_panel(const AppState& state, const AppPalette& palette);

// One figure over its caption, keyed "stat-" + `label`.
tarn::El live_stat(const AppPalette& palette, std::string_view value, std::string_view label);

// The card of one team: blue when `blue_side`, else red (listed in reverse).
tarn::El live_players_panel(const AppState& state, const AppPalette& palette, bool blue_side);

// Adds the dialog's scrim and layer to the overlays.
void stop_delete_dialog(const AppState& state, const AppPalette& palette,
                        std::vector<tarn::El>& overlays);

// The values the card and the head show.
[[nodiscard]] std::string recording_audio_text(const Settings* settings);
[[nodiscard]] std::string recording_folder_text(const AppState& state);
// A dead player's countdown: whole seconds rounded up, never below 0.
[[nodiscard]] std::string respawn_text(double seconds);

// The four actions of the head and the dialog.
void stop_recording(AppState& state);
void open_stop_delete(AppState& state);
void cancel_stop_delete(AppState& state);
void confirm_stop_delete(AppState& state);

}  // namespace morvex
