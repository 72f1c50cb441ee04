#pragma once

// The look of the pop-up menus tarn draws in Morvex's window: the kit's
// menu, in the window's light or dark theme.

#include <memory>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/popup_menu/popup_menu_view.h"

namespace morvex {

// The menu placed below (or above) tarn's anchor element, then the
// pop-ups of its open submenus.
[[nodiscard]] std::vector<tarn::El> kit_popup_menu(
    const std::shared_ptr<tarn::PopupMenuView>& view);

}  // namespace morvex
