#pragma once

// Morvex's buttons: a text button (plain or primary), a danger button, a
// square glyph button, and two square icon buttons, each running its action
// with the application state when pressed; and the look of a primary button
// that cannot be pressed. A button is one element with one decorative child
// (its label, glyph or icon) centred on both axes.

#include <string>
#include <string_view>
#include <utility>

#include "tarn-text/icon/records.h"
#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

// The buttons without their action.
namespace button_face {

tarn::El text(const AppPalette& palette, std::string id, std::string_view label, bool primary);
tarn::El danger(const AppPalette& palette, std::string id, std::string_view label);
// `label` is only the accessible name: the glyph is what shows.
tarn::El glyph(const AppPalette& palette, std::string id, std::string_view glyph,
               std::string_view label, bool accent);
tarn::El icon(const AppPalette& palette, std::string id, const tarn::icon::IconSource& icon,
              std::string_view label, bool primary);
tarn::El small_icon(const AppPalette& palette, std::string id, const tarn::icon::IconSource& icon,
                    std::string_view label);

}  // namespace button_face

// 28 high, as wide as its label.
template <class F>
tarn::El button(const AppPalette& palette, std::string id, std::string_view label, bool primary,
                F action) {
  return button_face::text(palette, std::move(id), label, primary).on_press(std::move(action));
}

// A text button in the danger colour.
template <class F>
tarn::El danger_button(const AppPalette& palette, std::string id, std::string_view label,
                       F action) {
  return button_face::danger(palette, std::move(id), label).on_press(std::move(action));
}

// 24 × 24, showing a one-character glyph such as "+" or "×".
template <class F>
tarn::El glyph_button(const AppPalette& palette, std::string id, std::string_view glyph,
                      std::string_view label, bool accent, F action) {
  return button_face::glyph(palette, std::move(id), glyph, label, accent)
      .on_press(std::move(action));
}

// 32 × 32 with a 16-point icon.
template <class F>
tarn::El icon_button(const AppPalette& palette, std::string id, const tarn::icon::IconSource& icon,
                     std::string_view label, bool primary, F action) {
  return button_face::icon(palette, std::move(id), icon, label, primary)
      .on_press(std::move(action));
}

// 24 × 24, borderless, with an 18-point icon in the muted ink: for list rows.
template <class F>
tarn::El small_icon_button(const AppPalette& palette, std::string id,
                           const tarn::icon::IconSource& icon, std::string_view label, F action) {
  return button_face::small_icon(palette, std::move(id), icon, label).on_press(std::move(action));
}

// A primary button's look, dimmed, that takes no focus and no press.
tarn::El disabled_button(const AppPalette& palette, std::string id, std::string_view label);

}  // namespace morvex
