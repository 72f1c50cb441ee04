#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"
#include "tarn/states/states.h"

// What a handler asks for when it wants a pop-up menu: the entries, where
// the menu opens, and the callback the choice is handed to. The runtime
// queues the requests and answers each exactly once.
namespace tarn::popup_menu {

enum class EntryKind : std::uint8_t { Action = 0, Separator = 1, Submenu = 2 };

// An action item (id, label, shortcut, check mark), a separator, or a
// submenu (label and its own entries). Ids are unique across the whole
// menu tree and never empty; a menu that breaks this is never shown.
struct MenuEntry {
  EntryKind kind = EntryKind::Action;
  std::string id;
  std::string label;
  std::optional<std::string> detail;
  // The shortcut shown beside the label: a physical key code (194 for none)
  // and a shortcut modifier mask, as a key combination text parses to.
  std::uint8_t shortcut_key = 194;
  std::uint8_t shortcut_modifiers = 0;
  bool enabled = true;
  bool check_mark = false;
  std::vector<MenuEntry> entries;
};

// The entries in display order, and the id of the item that stands for
// a select-like control's current value.
struct Menu {
  std::vector<MenuEntry> entries;
  std::optional<std::string> current_id;
};

}  // namespace tarn::popup_menu

namespace tarn {

using PopupMenuAnswer = StateFn<void(std::optional<std::string> chosen, HandlerCx&)>;

// What a text field's context menu carries until it is answered: the field,
// and the misspelled word its spelling items fix.
struct FieldMenuState {
  std::string field_path;
  std::vector<std::string> suggestions;
  std::uint64_t word_start = 0;
  std::uint64_t word_end = 0;
  std::optional<std::string> word;
  // The preference the "Spellcheck" item switches, when a field's parent
  // sets one.
  std::optional<SpellcheckPreference> preference;
  // The languages in effect when the menu opened and what changing them
  // runs, when a field's parent takes language changes.
  std::optional<std::vector<std::string>> languages;
  base::OptRc<StateFn<void(const std::vector<std::string>& tags, HandlerCx&)>> on_languages;
};

// Placed against the drawn rectangle of the element at `anchor` when there
// is one, else at the window point (x, y). The answer is taken out when it
// runs, so it runs once: with the chosen id, or nothing when the menu was
// dismissed, refused or dropped.
struct PopupMenuRequest {
  popup_menu::Menu menu;
  std::optional<std::string> anchor;
  float x = 0.0f;
  float y = 0.0f;
  std::optional<PopupMenuAnswer> on_answer;
  std::optional<FieldMenuState> field_menu;
};

// At most one request open (shown, or about to be); the rest wait in
// arrival order and open one after another as each is answered.
struct PopupMenuQueue {
  std::shared_ptr<PopupMenuRequest> open;
  std::deque<std::shared_ptr<PopupMenuRequest>> waiting;
};

}  // namespace tarn
