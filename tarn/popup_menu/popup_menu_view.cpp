#include "tarn/popup_menu/popup_menu_view.h"

#include <utility>
#include <vector>

#include "tarn/popup_menu/popup_menu_slot.h"

namespace tarn {
namespace {

using PressFn = SharedStateFn<void(HandlerCx&)>;
using HoverFn = SharedStateFn<void(bool hovered, HandlerCx&)>;

// The menu never takes the pointer from the window, so the window keeps
// the pointer's position through it: no result carries one.
PressFn end_menu(const std::shared_ptr<PopupMenuView>& view, std::optional<std::string> choice) {
  return PressFn::make(
      [slot = view->slot, choice = std::move(choice)](const StatesView&, HandlerCx& cx) {
        if (slot && slot->finish({choice, false, {}})) cx.state_changed = true;
      });
}

std::move_only_function<El(El)> pressed(PressFn press) {
  return [press = std::move(press)](El row) {
    row.handlers_mut().on_press = press;
    return row;
  };
}

// Shows the submenus along `path` and none deeper.
void show_submenus(const std::weak_ptr<PopupMenuView>& weak, const std::vector<std::size_t>& path,
                   HandlerCx& cx) {
  const std::shared_ptr<PopupMenuView> open = weak.lock();
  if (!open || open->open_path == path) return;
  open->open_path = path;
  cx.state_changed = true;
}

El closes_on_dismiss(El popup, const PressFn& dismiss) {
  Handlers& h = popup.handlers_mut();
  h.dismiss = dismiss;
  h.dismiss_mode = DismissMode::EscapeOrPressOutside;
  return popup;
}

}  // namespace

std::move_only_function<El(El)> popup_menu_choice(const std::shared_ptr<PopupMenuView>& view,
                                                  std::string id) {
  return pressed(end_menu(view, std::move(id)));
}

// As a native menu's, a submenu's row opens its submenu once the pointer
// rests on it, as a press does.
std::move_only_function<El(El)> popup_menu_submenu(const std::shared_ptr<PopupMenuView>& view,
                                                   std::vector<std::size_t> path) {
  const std::weak_ptr<PopupMenuView> weak = view;
  PressFn press = PressFn::make(
      [weak, path](const StatesView&, HandlerCx& cx) { show_submenus(weak, path, cx); });
  HoverFn hover =
      HoverFn::make([weak, path = std::move(path)](const StatesView&, bool hovered, HandlerCx& cx) {
        if (hovered) show_submenus(weak, path, cx);
      });
  return [press = std::move(press), hover = std::move(hover)](El row) {
    Handlers& h = row.handlers_mut();
    h.on_press = press;
    h.on_hover_change = hover;
    return row;
  };
}

std::optional<El> popup_menu_overlay(const PopupMenuOverlay& overlay) {
  if (!overlay.view || !overlay.look) return std::nullopt;
  const Rect& a = overlay.view->anchor;
  El root = El{}.key("tarn-popup-menu")
                .inset(Dimension::points(0), Dimension::automatic(), Dimension::points(0),
                       Dimension::automatic())
                .width(Dimension::percent(1.0f))
                .height(Dimension::percent(1.0f))
                .child(El{}.key(std::string(kPopupMenuAnchorKey))
                           .absolute_at(a.x, a.y)
                           .width(Dimension::points(a.width))
                           .height(Dimension::points(a.height))
                           .decorative());
  const PressFn dismiss = end_menu(overlay.view, std::nullopt);
  for (El& popup : overlay.look(overlay.view))
    root = std::move(root).child(closes_on_dismiss(std::move(popup), dismiss));
  return root;
}

}  // namespace tarn
