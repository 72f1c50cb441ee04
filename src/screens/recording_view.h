#pragma once

// The live recording screen and its stop-and-delete dialog.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El recording_view(const AppState& state, const AppPalette& palette);

// Adds the dialog to the overlays.
void stop_delete_dialog(const AppState& state, const AppPalette& palette,
                        std::vector<tarn::El>& overlays);

}  // namespace morvex
