#pragma once

// The item's menu as com.canonical.dbusmenu version 3. Item ids are the
// entries' 1-based positions, separators counted; the root is 0.

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/bus.h"
#include "tarn/tray/tray_shared.h"

namespace tarn {

inline constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// A label as dbusmenu shows it: "_" starts a mnemonic, so it is doubled,
// and a tab becomes a space.
std::string dbus_menu_label(std::string_view label);

// Answers a call on the menu; nothing for a call that is not the menu's.
std::optional<os::bus::CallAnswer> answer_menu_call(os::bus::Message& call, TrayShared& shared,
                                                    const TrayEventSink& emit);

}  // namespace tarn
