#pragma once

// The settings screen and its add-application dialog.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El settings_view(const AppState& state, const AppPalette& palette);

// Adds the dialog to the overlays.
void add_application_dialog(const AppState& state, const AppPalette& palette,
                            std::vector<tarn::El>& overlays);

}  // namespace morvex
