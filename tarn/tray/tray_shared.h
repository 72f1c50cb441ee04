#pragma once

// What the tray thread's bus objects read and the handle replaces, under
// one mutex that is held only to copy or replace a field.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tarn/tray/tray.h"

namespace tarn {

struct TrayShared {
  std::mutex mutex;
  std::string id;
  std::string title;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  TrayIconImage icon;
  // The dbusmenu layout revision; bumped with every new menu.
  std::uint32_t revision = 1;
};

using TrayEventSink = std::function<void(TrayEvent)>;

}  // namespace tarn
