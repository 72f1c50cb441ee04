#pragma once

// The pop-up menu queue: handlers ask for menus, the window shows them one
// at a time, and every request is answered exactly once: with the chosen
// id, or with nothing when the menu was dismissed, refused or drained.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tarn-core/rect.h"
#include "tarn/popup_menu/popup_menu_error.h"
#include "tarn/states/popup_menu.h"

namespace tarn {

struct MenuCx;
struct TraceRecord;

// An enabled action item without shortcut, detail or check mark.
[[nodiscard]] popup_menu::MenuEntry menu_action_item(std::string id, std::string label);

// None when every action item has a non-empty id found nowhere else in the
// tree; else why the menu cannot be shown.
[[nodiscard]] std::optional<std::string> validate_menu_ids(
    std::span<const popup_menu::MenuEntry> entries);

// The first action item with the id, depth first, submenus where they stand.
[[nodiscard]] const popup_menu::MenuEntry* find_menu_entry(
    std::span<const popup_menu::MenuEntry> entries, std::string_view id);

// A menu as the window shows it, in logical window points: the current
// item of a select-like control opens over its anchor, highlighted;
// otherwise the menu opens below an anchor element or at a bare point.
struct PlacedMenuRequest {
  popup_menu::Menu menu;
  std::optional<std::string> highlighted;
  float x = 0.0f;
  float y = 0.0f;
  bool anchored = false;
  Rect anchor;
  float min_width = 0.0f;
};

[[nodiscard]] PlacedMenuRequest place_menu_request(popup_menu::Menu menu, bool anchored,
                                                   Rect anchor);

// Nothing waits, or a menu is open already.
struct NoMenuToOpen {};
// The request was refused (its reason printed); it is open until the
// window answers it with nothing.
struct MenuRefused {};
using MenuToOpen = std::variant<NoMenuToOpen, MenuRefused, PlacedMenuRequest>;

// Opens the next waiting request, if no other is open.
[[nodiscard]] MenuToOpen take_popup_menu_to_open(const MenuCx& in);

// The request a choice answers, taken out of the queue: the open one, else
// the first waiting. An id the menu lacks, or a disabled item, is refused
// and changes nothing, as does a choice while no menu waits.
using MenuChoice = std::variant<std::shared_ptr<PopupMenuRequest>, PopupMenuError>;
[[nodiscard]] MenuChoice take_chosen_popup_menu(PopupMenuQueue& queue, TraceRecord& traces,
                                                const std::optional<std::string>& id);

}  // namespace tarn
