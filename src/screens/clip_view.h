#pragma once

// One clip.

#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppState;
struct AppPalette;

tarn::El clip_view(const AppState& state, const AppPalette& palette);

}  // namespace morvex
