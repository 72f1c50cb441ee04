#pragma once

// The application's icon in the notification area: its image, its menu and
// the events the user makes on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace tarn {

// One menu entry; an entry without id is a separator.
struct TrayMenuItem {
  std::optional<std::string> id;
  std::string label;
  bool enabled = true;
  bool operator==(const TrayMenuItem&) const = default;
};

// 8-bit RGBA, rows from the top.
struct TrayImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TrayImage&) const = default;
};

struct TrayEvent {
  // A click on the icon.
  struct Activated {};
  // A menu entry chosen, by its id.
  struct MenuChosen {
    std::string id;
  };
  std::variant<Activated, MenuChosen> value;
};

// The main thread's handle on the running tray icon. Copies share the icon.
class TrayHandle {
 public:
  TrayHandle();

  // Replaces the whole menu.
  void set_menu(std::vector<TrayMenuItem> menu) const;
  // The caller checks that the buffer holds width × height × 4 bytes.
  void set_icon(TrayImage image) const;

  [[nodiscard]] const std::vector<TrayMenuItem>& menu() const;
  [[nodiscard]] const std::optional<TrayImage>& icon() const;

 private:
  struct Shown {
    std::vector<TrayMenuItem> menu;
    std::optional<TrayImage> icon;
  };
  std::shared_ptr<Shown> shown_;
};

// A tray icon to start: its menu and title are set after `make`.
struct TrayIcon {
  static TrayIcon make(std::string id, std::string tooltip, TrayImage icon) {
    return TrayIcon{std::move(id), std::move(tooltip), std::move(icon), {}, {}};
  }

  std::string id;
  std::string tooltip;
  TrayImage icon;
  std::string title;
  std::vector<TrayMenuItem> menu;
};

// Starts the icon; `on_event` runs on the tray's own thread. This build has
// no notification-area service, so it fails with "the tray is not part of
// this build".
base::Result<TrayHandle> tray_spawn(TrayIcon icon, std::function<void(TrayEvent)> on_event);

}  // namespace tarn
