/*
 * Turns a tray error into text: a failure's own words, otherwise one fixed sentence.
 */
#include "tarn/tray/tray_error.h"

namespace tarn {

std::string tray_error_text(const TrayError& error) {
  if (const auto* failed = std::get_if<tray_error::Failed>(&error)) return failed->text;
  return "no system tray on this platform";
}

}  // namespace tarn
