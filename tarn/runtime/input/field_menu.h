#pragma once

// A text field's context menu: spelling fixes for the misspelled word under
// the press, the clipboard commands, and what each item does when chosen.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/input/language_names.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/states/popup_menu.h"

namespace tarn {

class AppHooks;
struct HandlerCx;
struct FocusCx;

// The label of one of the menu's standard items by its id.
[[nodiscard]] std::string standard_item_label(std::string_view id);

// One item per language, in the given order, for the languages submenu:
// checked when its tag is in effect (the same bytes), off when it is the
// only one in effect.
void spelling_language_entries(std::vector<LanguageName> languages,
                               std::span<const std::string> active,
                               std::vector<popup_menu::MenuEntry>& out);

// The secondary press that opens a field's menu: where it went down
// (window units), and the links it may have landed on.
struct FieldMenuPress {
  Point point;
  LinksCx links;
};

// A press on a link of a rich field goes to the field's link handler
// first. Otherwise: focuses the field, moves the caret to the press
// (selecting the misspelled word there) and queues the menu at `menu`
// (window units). False when the path names no text field with an editor
// and no link took the press.
bool open_field_menu(const FocusCx& in, AppHooks& hooks, std::string_view path, Point menu,
                     const std::optional<FieldMenuPress>& press, HandlerCx& cx);

// Carries out the chosen item of a field menu.
void field_menu_chosen(const FocusCx& in, AppHooks& hooks, const FieldMenuState& state,
                       std::string_view id, HandlerCx& cx);

}  // namespace tarn
