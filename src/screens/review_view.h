#pragma once

// The review screen and its full-screen player.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El review_view(const AppState& state, const AppPalette& palette);

tarn::El fullscreen_player_view(const AppState& state, const AppPalette& palette);

}  // namespace morvex
