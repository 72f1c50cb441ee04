/*
 * Opens a menu with a single copy item for selectable text. The clipboard content is built when
 * the menu is requested and travels inside the request's answer callback, which writes it once the
 * item is chosen. The request is queued on the handler context, so nothing is shown or copied here
 * directly.
 */
#include "tarn/runtime/input/selection_menu.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/input/field_menu.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/input/selection_clipboard.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/input/shortcut.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

popup_menu::MenuEntry copy_item(bool enabled) {
  popup_menu::MenuEntry entry = menu_action_item("copy", standard_item_label("copy"));
  const KeyCombo combo = parse_key_combo("mod+c");
  // If the combo does not parse to a shortcut, the item simply shows none.
  if (const auto* shortcut = std::get_if<Shortcut>(&combo)) {
    entry.shortcut_key = static_cast<std::uint8_t>(shortcut->key);
    entry.shortcut_modifiers = shortcut->modifiers;
  }
  entry.enabled = enabled;
  return entry;
}

}  // namespace

// An edit field, text with selection switched off and a node with its own secondary press handler
// are each turned down.
bool offers_selection_menu(const RetainedNode& node) {
  if (node.semantics && (*node.semantics)->edit_field) return false;
  if (!node.text || (*node.text)->selectable == 0 || (*node.text)->no_selection != 0) return false;
  return !node.handler_slots().on_secondary_press;
}

bool open_selection_menu(const SelectionCopyCx& in, AppHooks& hooks, std::string_view path,
                         Point menu, HandlerCx& cx) {
  const SelectionNodes nodes = selection_nodes(hit_records_of(in));
  const std::optional<std::uint32_t> index = selectable_by_key(nodes.view, path);
  // Checked before anything is queued or traced, so a false return leaves the handler context
  // untouched.
  if (!index || !offers_selection_menu(in.tree.nodes[*index])) return false;
  // Taken now: a selection that changes while the menu is open does not
  // change what the item copies.
  std::optional<ClipboardContent> copy =
      selection_clipboard_content(hit_records_of(in), in.lists, in.selection, hooks);
  if (in.traces.tracing)
    push_trace_text(in.traces.trace_texts, "selection menu " + std::string(path));
  auto request = std::make_shared<PopupMenuRequest>();
  // With nothing selected the menu still opens, its item disabled.
  request->menu.entries.push_back(copy_item(copy.has_value()));
  request->x = menu.x;
  request->y = menu.y;
  // The callback owns the content, so it outlives this call and the selection. A dismissed menu
  // answers with no id, and the clipboard is left alone.
  request->on_answer =
      PopupMenuAnswer([copy = std::move(copy)](const StatesView&, std::optional<std::string> chosen,
                                               HandlerCx& answer) {
        if (chosen == "copy" && copy) answer.clipboard_write = *copy;
      });
  cx.raise_urgency();
  cx.state_changed = true;
  cx.popup_menus.push_back(std::move(request));
  return true;
}

}  // namespace tarn
