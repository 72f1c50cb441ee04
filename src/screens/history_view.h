#pragma once

// The match-history screen and its delete dialog.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El history_view(const AppState& state, const AppPalette& palette,
                      std::vector<tarn::El>& overlays);

// Adds the dialog to the overlays.
void history_delete_dialog(const AppState& state, const AppPalette& palette,
                           std::vector<tarn::El>& overlays);

}  // namespace morvex
