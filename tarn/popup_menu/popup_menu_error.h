#pragma once

// Why a pop-up menu choice could not be delivered; printed as "tarn: "
// followed by its text.

#include <string>
#include <variant>

namespace tarn {

namespace popup_menu_error {
struct NoMenuOpen {};
struct MissingItem {
  std::string id;
};
struct DisabledItem {
  std::string id;
};
}  // namespace popup_menu_error

using PopupMenuError = std::variant<popup_menu_error::NoMenuOpen, popup_menu_error::MissingItem,
                                    popup_menu_error::DisabledItem>;

[[nodiscard]] std::string popup_menu_error_text(const PopupMenuError& error);

}  // namespace tarn
