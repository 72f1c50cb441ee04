#pragma once

// The application icon of every Morvex window.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace morvex {

// Decodes a PNG and stores it, resampled to the small and the large window
// icon, in the process-wide icon slot. Fails with "set_app_icon: " and the
// decoder's message; the slot is then unchanged.
base::Result<void> set_app_icon(std::span<const uint8_t> png);

// Sets the icon stored in the program; a failure gives up an expected
// icon, is printed to standard error ("app icon unavailable: …") and the
// program goes on.
void install_app_icon();

// The icon-theme name of the application icon, which the desktop entries
// Morvex writes give as their Icon.
inline constexpr const char* kAppIconName = "morvex";

// Puts the icon stored in the program into the user's hicolor icon theme
// ($XDG_DATA_HOME/icons/hicolor/256x256/apps/morvex.png), so that the
// desktop finds the entries' Icon; the file's path.
base::Result<std::filesystem::path> install_app_icon_file();

}  // namespace morvex
