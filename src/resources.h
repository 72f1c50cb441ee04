#pragma once

// Pictures stored in the program (drawn by tools/make_icons.py).

#include <cstdint>
#include <span>

namespace morvex {

// The application icon, a 256-pixel PNG.
std::span<const uint8_t> app_icon_png();
// The tray image while nothing is recorded, a 32-pixel PNG.
std::span<const uint8_t> tray_idle_png();

}  // namespace morvex
