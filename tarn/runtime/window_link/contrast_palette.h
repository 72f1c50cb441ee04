#pragma once

// The colours views and widgets take in place of their own while a
// contrast theme is in effect.

#include <array>
#include <optional>
#include <string_view>

#include "tarn-core/color.h"

namespace tarn {

// Linear light, alpha 1.
struct ContrastPalette {
  Color window;
  Color window_text;
  // The selection's background and its text.
  Color highlight;
  Color highlight_text;
  // Disabled or inactive text.
  Color gray_text;
  Color button_face;
  Color button_text;
  // Links.
  Color hot_light;
  friend bool operator==(const ContrastPalette&, const ContrastPalette&) = default;
};

// A contrast theme's six colour texts (background, text, selection and
// its text, inactive text, links) as colours; a text the colour parser
// refuses is opaque black.
[[nodiscard]] std::array<Color, 6> contrast_palette_colors(
    const std::array<std::string_view, 6>& texts);

// The palette of a contrast theme by its name in any case of ASCII
// letters: "dusk", "desert", "aquatic", "nightsky" or "night-sky"; none
// for any other text.
[[nodiscard]] std::optional<ContrastPalette> contrast_theme_named(std::string_view name);

}  // namespace tarn
