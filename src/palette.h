#pragma once

#include <array>
#include <cstdint>

#include "tarn-core/color.h"

namespace morvex {

// The colours every screen draws with, in fixed slots. Theme 0 is light
// surfaces with dark ink, theme 1 dark surfaces with light ink.
//
// Slots by role: surfaces that follow the theme (0, 1, 8, 16, 17); ink that
// runs against it (3 strong, 4 muted; 9 and 19 on strong fills); translucent
// ink (2, 5, 6, 7, 10, 11); translucent black (12 to 15); and four colours
// that keep their hue in both themes: 18 amber, 20 green, 21 red, 22 orange.
struct AppPalette {
  static constexpr std::size_t kSlots = 23;

  std::array<tarn::Color, kSlots> slots;

  // Any theme value other than 0 gives the dark palette.
  static AppPalette make(uint8_t theme);

  const tarn::Color& operator[](std::size_t slot) const { return slots[slot]; }
};

}  // namespace morvex
