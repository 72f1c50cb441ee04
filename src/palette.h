#pragma once

#include <array>
#include <cstdint>

#include "tarn-core/color.h"

namespace morvex {

// The names of the palette's colours, one table over its slots. Where two
// screens call one colour by two names, both names stand for the slot.
enum class Swatch : std::uint8_t {
  // Surfaces that follow the theme.
  background = 0,
  surface = 1,
  field = 17,
  // Ink that runs against them: strong, muted, and on strong fills.
  text = 3,
  text_muted = 4,
  on_accent = 19,
  knob = 9,
  knob_fill = knob,
  // Translucent ink.
  border = 2,
  divider = 5,
  separator = divider,
  control = 7,
  control_fill = control,
  hover = 10,
  row_fill = hover,
  press = 11,
  row_fill_strong = press,
  // Translucent shadows.
  shadow_near = 12,
  shadow_far = 13,
  knob_ring = 14,
  shadow_edge = knob_ring,
  knob_shadow = 15,
  shadow_drop = knob_shadow,
  // Colours that keep their hue in both themes.
  accent = 18,
  success = 20,
  danger = 21,
  warning = 22,
};

// The colours every screen draws with, in fixed slots, and the window's
// scale. Theme 0 is light surfaces with dark ink, theme 1 dark surfaces with
// light ink. Slots 6, 8 and 16 are translucent ink and two raised surfaces
// no screen names yet.
struct AppPalette {
  static constexpr std::size_t kSlots = 23;

  std::array<tarn::Color, kSlots> slots;
  // The window's scale factor, and one device pixel in points: the width of
  // every one-pixel border and separator.
  float scale = 1.0f;
  float hairline = 1.0f;
  bool dark = true;
  // What marks keyboard focus: the accent, or a contrast theme's highlight
  // while one is in effect.
  tarn::Color ring{};

  // Any theme value other than 0 gives the dark palette; a scale that is
  // not positive counts as 1.
  static AppPalette make(uint8_t theme, float scale = 1.0f);

  const tarn::Color& operator[](Swatch name) const { return slots[static_cast<std::size_t>(name)]; }
  // The colour's red, green and blue with `alpha` in place of its own.
  [[nodiscard]] tarn::Color with_alpha(Swatch name, float alpha) const;
  [[nodiscard]] float pixel() const { return hairline; }
  bool operator==(const AppPalette&) const = default;
};

inline constexpr tarn::Color kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace morvex
