#pragma once

// The application's ten inline icons, each drawn in a 16-unit square with
// currentColor, so an icon takes its element's colour.

#include <array>

#include "tarn-text/icon/records.h"

namespace morvex::icons {

extern const tarn::icon::IconSource kChevronLeft;
extern const tarn::icon::IconSource kChevronRight;
extern const tarn::icon::IconSource kBack;
extern const tarn::icon::IconSource kPlay;
extern const tarn::icon::IconSource kPause;
extern const tarn::icon::IconSource kForward;
extern const tarn::icon::IconSource kVolume;
extern const tarn::icon::IconSource kVolumeOff;
extern const tarn::icon::IconSource kShare;
extern const tarn::icon::IconSource kDots;

// All ten, in the order above.
const std::array<const tarn::icon::IconSource*, 10>& all();

}  // namespace morvex::icons
