#pragma once

// What every dialog shares: the two layers a modal dialog lies in (a
// dimming scrim, then a layer that centres the dialog) and the dialog
// column itself.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

// The dialog column keyed `key`, named `title`, `width` wide: the panel of
// a modal dialog, with its content and then its actions row as children.
tarn::El dialog_column(const AppPalette& palette, std::string key, std::string_view title,
                       float width);

// dialog_column that runs `cancel` when dismissed (Escape, or a press
// outside it).
template <class F>
tarn::El dialog(const AppPalette& palette, std::string key, std::string_view title, float width,
                F cancel) {
  return dialog_column(palette, std::move(key), title, width)
      .on_dismiss(tarn::DismissMode::EscapeOrPressOutside, std::move(cancel));
}

// A dialog's actions row keyed `key`: its buttons packed at the end, the
// cancelling one first.
tarn::El dialog_actions(std::string key, std::vector<tarn::El> buttons);

// Appends "<prefix>-scrim" (the window dimmed, 0.55 black in the dark look
// and 0.28 in the light one; it takes no press) and "<prefix>-layer", which
// centres `dialog` over the window.
void push_modal(const AppPalette& palette, std::string_view prefix, tarn::El dialog,
                std::vector<tarn::El>& overlays);

}  // namespace morvex
