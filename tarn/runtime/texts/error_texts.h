#pragma once

// The texts of the tray and native menu errors.

#include <string>
#include <variant>

namespace tarn {

// Why the tray icon could not be made.
namespace tray_error {
struct NoTray {};
struct Failed {
  std::string text;
};
}  // namespace tray_error
using TrayError = std::variant<tray_error::NoTray, tray_error::Failed>;

[[nodiscard]] std::string tray_error_text(const TrayError& error);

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
