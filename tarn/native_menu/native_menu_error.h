#pragma once

// Why a native menu call failed, and its text.

#include <string>
#include <variant>

namespace tarn {

namespace native_menu_error {
struct Unsupported {};
struct AppNotRunning {};
struct OwnedByAnotherApp {};
struct InvalidMenu {
  std::string text;
};
struct UnknownItem {
  std::string text;
};
struct AmbiguousTitle {
  std::string text;
};
struct ItemDisabled {
  std::string text;
};
struct Native {
  std::string text;
};
}  // namespace native_menu_error

using NativeMenuError =
    std::variant<native_menu_error::Unsupported, native_menu_error::AppNotRunning,
                 native_menu_error::OwnedByAnotherApp, native_menu_error::InvalidMenu,
                 native_menu_error::UnknownItem, native_menu_error::AmbiguousTitle,
                 native_menu_error::ItemDisabled, native_menu_error::Native>;

[[nodiscard]] std::string native_menu_error_text(const NativeMenuError& error);

}  // namespace tarn
