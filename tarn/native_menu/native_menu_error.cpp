#include "tarn/native_menu/native_menu_error.h"

namespace tarn {

std::string native_menu_error_text(const NativeMenuError& error) {
  namespace e = native_menu_error;
  if (std::holds_alternative<e::Unsupported>(error)) {
    return "native menus are unsupported on this platform";
  }
  if (std::holds_alternative<e::AppNotRunning>(error)) return "the menu's app is not running";
  if (std::holds_alternative<e::OwnedByAnotherApp>(error)) {
    return "another Tarn app owns the native menu";
  }
  if (const auto* x = std::get_if<e::InvalidMenu>(&error)) return "invalid menu: " + x->text;
  if (const auto* x = std::get_if<e::UnknownItem>(&error)) return "unknown menu item: " + x->text;
  if (const auto* x = std::get_if<e::AmbiguousTitle>(&error)) {
    return "ambiguous menu title: " + x->text + "; use its id";
  }
  if (const auto* x = std::get_if<e::ItemDisabled>(&error)) {
    return "menu item is disabled: " + x->text;
  }
  return "native menu: " + std::get<e::Native>(error).text;
}

}  // namespace tarn
