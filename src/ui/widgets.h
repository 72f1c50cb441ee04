#pragma once

// The screens' small widgets: buttons, the status dot, scroll thumbs, and
// the row and column containers they sit in.

#include <string>
#include <string_view>
#include <utility>

#include "src/palette.h"
#include "tarn-core/color.h"
#include "tarn/el/el.h"

namespace morvex {

struct ScrollBarState;

// A row centres its items across; a column stretches them.
tarn::El row();
tarn::El column();

// A button keyed `id` showing `label`; `danger` draws it in the warning red.
tarn::El button_face(const AppPalette& palette, std::string id, std::string_view label,
                     bool danger);

// Role "button": pressing calls `on_press` with the application state.
template <class F>
tarn::El button(const AppPalette& palette, std::string id, std::string_view label, F on_press) {
  return button_face(palette, std::move(id), label, false).on_press(std::move(on_press));
}
template <class F>
tarn::El button_danger(const AppPalette& palette, std::string id, std::string_view label,
                       F on_press) {
  return button_face(palette, std::move(id), label, true).on_press(std::move(on_press));
}

// An 8 × 8 point round dot.
tarn::El status_dot(tarn::Color color);

// A view's heading, keyed "title".
tarn::El view_title(const AppPalette& palette, std::string_view text);

// A screen's view: a column keyed `key` with its title first.
tarn::El screen_column(const AppPalette& palette, std::string key, std::string_view title);

// A dialog over a dimmed window: a panel keyed `key` with its title first.
tarn::El dialog_panel(const AppPalette& palette, std::string key, std::string_view title);

// The thumb keyed `thumb_id` that floats over the scroller `scroller_id`,
// where the scroll bar's thumb cell puts it.
tarn::El scroll_thumb(const ScrollBarState& bar, const AppPalette& palette, std::string thumb_id,
                      std::string_view scroller_id);

}  // namespace morvex
