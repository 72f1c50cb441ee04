#pragma once

// The match-history screen: the title with the count line and the queue
// filter tabs over a scrolling list of game cards, and the dialog that
// confirms a recording's deletion.

#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El history_view(const AppState& state, const AppPalette& palette,
                      std::vector<tarn::El>& overlays);

// The block shown in place of cards.
tarn::El history_empty_state(const AppPalette& palette, std::string_view title,
                             std::string_view detail);

// "12 recordings", or "45 recordings · 20 loaded" while files remain unread.
[[nodiscard]] std::string history_count_text(const AppState& state);

// Adds the dialog's two layers to the overlays.
void history_delete_dialog(const AppState& state, const AppPalette& palette,
                           std::vector<tarn::El>& overlays);

}  // namespace morvex
