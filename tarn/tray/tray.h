#pragma once

// The application's icon in the notification area: a StatusNotifierItem
// with a dbusmenu menu, served on a "tarn-tray" thread with its own
// session-bus connection.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/tray/tray_error.h"

namespace tarn {

// One menu entry; an entry without id is a separator.
struct TrayMenuItem {
  std::optional<std::string> id;
  std::string label;
  bool enabled = true;
  bool operator==(const TrayMenuItem&) const = default;
};

// 8-bit RGBA, rows from the top; valid when it holds width × height × 4
// bytes.
struct TrayIconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TrayIconImage&) const = default;
  [[nodiscard]] bool valid() const;
};

struct TrayEvent {
  // The icon was activated (clicked).
  struct Click {};
  // A menu entry chosen, by its id.
  struct Menu {
    std::string id;
  };
  std::variant<Click, Menu> value;
};

// What tray_spawn is handed. `id` names the item to the host and `title`
// is its title; the tooltip is shown whole.
struct TrayIcon {
  TrayIcon(std::string id, std::string title, TrayIconImage icon)
      : id(std::move(id)), title(std::move(title)), icon(std::move(icon)) {}
  [[nodiscard]] TrayIcon with_tooltip(std::string text) &&;
  [[nodiscard]] TrayIcon with_menu(std::vector<TrayMenuItem> items) &&;

  std::string id;
  std::string title;
  std::string tooltip;
  TrayIconImage icon;
  std::vector<TrayMenuItem> menu;
};

struct TrayThread;

// The running icon. Releasing it (dropping it) takes the icon off the bus
// and joins its thread.
class TrayHandle {
 public:
  explicit TrayHandle(std::unique_ptr<TrayThread> thread);
  TrayHandle(TrayHandle&&) noexcept;
  TrayHandle& operator=(TrayHandle&&) noexcept;
  ~TrayHandle();

  // The next menu the host reads; the host is told the layout changed.
  void set_menu(std::vector<TrayMenuItem> menu) const;
  // An image whose bytes do not match its size changes nothing.
  void set_icon(TrayIconImage image) const;

  // What the host is shown now.
  [[nodiscard]] std::vector<TrayMenuItem> menu() const;
  [[nodiscard]] TrayIconImage icon() const;

 private:
  std::unique_ptr<TrayThread> thread_;
};

// Starts the icon and registers it with the desktop's tray (the
// StatusNotifierWatcher), waiting at most 3 s. `on_event` runs on the tray
// thread. Without a watcher it fails with NoTray.
std::expected<TrayHandle, TrayError> tray_spawn(TrayIcon icon,
                                                std::function<void(TrayEvent)> on_event);

// Whether an icon of this process is in the tray, taken by a watcher that
// still runs: closing the main window may hide it only while one is.
[[nodiscard]] bool tray_running();

// At quit: every live icon gives up its bus name, so the host drops it;
// the threads are left running. Waits at most 1 s in all.
void tray_remove_all();

}  // namespace tarn
