#include "tarn/popup_menu/popup_menu_error.h"

namespace tarn {

std::string popup_menu_error_text(const PopupMenuError& error) {
  struct Text {
    std::string operator()(const popup_menu_error::NoMenuOpen&) const {
      return "no pop-up menu is open";
    }
    std::string operator()(const popup_menu_error::MissingItem& e) const {
      return "the pop-up menu has no item " + e.id;
    }
    std::string operator()(const popup_menu_error::DisabledItem& e) const {
      return "pop-up menu item " + e.id + " is disabled";
    }
  };
  return std::visit(Text{}, error);
}

}  // namespace tarn
