#pragma once

// A pop-up menu as the window draws it: its rows ready to show, where it
// opens, and the handlers its rows are bound to. The runtime builds it as
// an overlay after the application's view; the widget look that turns the
// rows into elements comes from above tarn (the kit), through
// `PopupMenuLook`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/el/el.h"

namespace tarn {

class PopupMenuSlot;

enum class PopupMenuRowKind : std::uint8_t { Item = 0, Separator = 1, Submenu = 2 };

// One row: the label as it shows (up to a NUL), the shortcut's key names
// joined with "+", and the rows of a submenu.
struct PopupMenuRow {
  PopupMenuRowKind kind = PopupMenuRowKind::Item;
  std::string id;
  std::string label;
  std::optional<std::string> shortcut;
  bool enabled = true;
  bool checked = false;
  std::vector<PopupMenuRow> rows;
};

// The open menu. Its rows' handlers share it, and share the slot that
// carries the result back to the window.
struct PopupMenuView {
  std::vector<PopupMenuRow> rows;
  // The menu opens below this rectangle, or above it when there is no room;
  // an empty one is a point.
  Rect anchor;
  float min_width = 0.0f;
  bool dark = false;
  std::optional<std::string> highlighted;
  // The open submenus: the row index at each level, outermost first.
  std::vector<std::size_t> open_path;
  std::shared_ptr<PopupMenuSlot> slot;
};

// The key of the element the menu is placed against.
inline constexpr std::string_view kPopupMenuAnchorKey = "tarn-popup-menu-anchor";

// Turns the open menu into the pop-up elements placed against the anchor
// element: the menu first, then its open submenus.
using PopupMenuLook = std::function<std::vector<El>(const std::shared_ptr<PopupMenuView>&)>;

// Row bindings for the look: choosing an item ends the menu with its id;
// pressing a submenu's row, or resting the pointer on it, opens it (and
// closes deeper ones).
[[nodiscard]] std::move_only_function<El(El)> popup_menu_choice(
    const std::shared_ptr<PopupMenuView>& view, std::string id);
[[nodiscard]] std::move_only_function<El(El)> popup_menu_submenu(
    const std::shared_ptr<PopupMenuView>& view, std::vector<std::size_t> path);

// What the runtime draws of the open menu with the look it was given.
struct PopupMenuOverlay {
  std::shared_ptr<PopupMenuView> view;
  PopupMenuLook look;
};

// The overlay root over the whole window: the anchor element and the
// look's pop-ups, each closing the menu with nothing on Escape or on a
// press outside. None without an open menu or a look.
[[nodiscard]] std::optional<El> popup_menu_overlay(const PopupMenuOverlay& overlay);

}  // namespace tarn
