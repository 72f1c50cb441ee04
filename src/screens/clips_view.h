#pragma once

// The clips list: every clip of the clips folder as a card, three to a
// row, newest first, and the dialog that confirms a clip's deletion.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El clips_view(const AppState& state, const AppPalette& palette,
                    std::vector<tarn::El>& overlays);

// Adds the dialog's two layers to the overlays.
void clips_delete_dialog(const AppState& state, const AppPalette& palette,
                         std::vector<tarn::El>& overlays);

}  // namespace morvex
