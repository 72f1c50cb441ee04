#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tarn/tray/tray.h"

namespace morvex {

// Starting with the desktop session, hidden in the tray, is one XDG autostart
// entry: $XDG_CONFIG_HOME/autostart/morvex.desktop. The entry is the setting;
// Morvex keeps no other record of it.
base::Result<void> set_autostart(bool enabled);
bool autostart_enabled();

// The autostart entry's file.
std::filesystem::path autostart_entry_path();

// The entry's text for the program at `exe`: it starts that program with
// --hidden, the path quoted by the Desktop Entry rules.
std::string autostart_entry(const std::filesystem::path& exe);

// The tray menu: "show", "hide", a separator, "record" ("Start recording",
// or "Stop recording" while recording), a separator, "quit".
std::vector<tarn::TrayMenuItem> tray_menu(bool recording);

// The tray image: a red disc while recording, else the idle image.
tarn::TrayIconImage tray_icon_image(bool recording);

// A desktop notification, unless a window of this process is in front.
// Main thread only.
void notify_unless_foreground(std::string_view tag, std::string_view title, std::string_view body);

}  // namespace morvex
