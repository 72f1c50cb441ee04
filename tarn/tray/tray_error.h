#pragma once

// The tray icon's error and its text.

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

}  // namespace tarn
