#include "tarn/tray/tray.h"

namespace tarn {

TrayHandle::TrayHandle() : shown_(std::make_shared<Shown>()) {}

void TrayHandle::set_menu(std::vector<TrayMenuItem> menu) const {
  shown_->menu = std::move(menu);
}

void TrayHandle::set_icon(TrayImage image) const {
  shown_->icon = std::move(image);
}

const std::vector<TrayMenuItem>& TrayHandle::menu() const {
  return shown_->menu;
}

const std::optional<TrayImage>& TrayHandle::icon() const {
  return shown_->icon;
}

base::Result<TrayHandle> tray_spawn(TrayIcon, std::function<void(TrayEvent)>) {
  return base::err("the tray is not part of this build");
}

}  // namespace tarn
