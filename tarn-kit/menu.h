#pragma once

// The kit's pop-up menu and its menu button. Controlled: the application
// describes the whole menu, open or closed, highlighted and checked rows,
// open submenus, in a spec on every build; the kit turns it into elements
// and binds none of its own handlers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn-kit/popup.h"
#include "tarn-kit/theme.h"
#include "tarn/el/el.h"

namespace tarn::kit {

struct MenuItem;

struct MenuSeparator {};
// A section heading.
struct MenuLabel {
  std::string text;
};

// One row of a menu.
using MenuEntry = std::variant<std::unique_ptr<MenuItem>, MenuSeparator, MenuLabel>;

enum class MenuItemState : std::uint8_t { normal = 0, highlighted = 1, disabled = 4 };

enum class MenuCheck : std::uint8_t { unchecked = 0, checked = 1, not_checkable = 2 };

struct MenuItem {
  explicit MenuItem(std::string label) : label(std::move(label)) {}

  std::string label;
  // Applied in order to the finished row of an enabled item; the
  // application binds its press through one.
  std::vector<ElDecorator> decorators;
  std::optional<El> leading;
  std::optional<std::string> shortcut;
  std::optional<std::string> badge;
  std::optional<std::string> description;  // a second line under the label
  std::optional<std::vector<MenuEntry>> submenu;
  bool submenu_open = false;
  const KitIcon* icon = nullptr;
  bool danger = false;  // a destructive command
  MenuCheck checked = MenuCheck::not_checkable;
  // Values 2 and 3 behave as normal.
  MenuItemState state = MenuItemState::normal;
};

struct MenuSpec {
  explicit MenuSpec(std::string id) : id(std::move(id)) {}

  // Appends the item as a row of its own.
  MenuSpec item(MenuItem item) &&;

  // The base of every element key of the menu.
  std::string id;
  std::vector<MenuEntry> entries;
  std::optional<El> trigger;
  std::optional<MenuScrim> scrim;
  // Opens as a context menu at this point of the overlay layer.
  std::optional<Point> at;
  float offset = 6.0f;  // between the trigger and the pop-up
  float min_width = 160.0f;
  bool open = false;
  bool outlined = false;
  // The trigger's expanded flag is left as the caller set it.
  bool keep_trigger_state = false;
  Placement placement = Placement::below_start;
};

// The trigger wrapper "{id}-trigger"; while the menu is open, pushes onto
// `overlays` the point anchor of a context menu, the scrim, the pop-up and
// the pop-ups of open submenus.
[[nodiscard]] El menu_button(MenuSpec spec, const KitTheme& theme, std::vector<El>& overlays);

// The pop-up "{id}-menu" of the menu's entries; the anchored pop-ups of open
// submenus go onto `extra`.
[[nodiscard]] El menu_popup(MenuSpec spec, const KitTheme& theme, std::vector<El>& extra);

}  // namespace tarn::kit
