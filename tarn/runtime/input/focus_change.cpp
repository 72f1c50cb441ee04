#include "tarn/runtime/input/focus_change.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/focus_set.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/key_route.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/input/sync_text_fields.h"
#include "tarn/runtime/interaction/key_report.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {
namespace {

bool composing(const RetainedTree& tree, AppHooks& hooks, std::uint32_t index) {
  const RetainedNode& node = tree.nodes[index];
  if (!node.semantics || !(*node.semantics)->edit_field) return false;
  const std::optional<SharedStateFn<EditBuffer&()>>& buffer = (*node.semantics)->edit_field->buffer;
  if (!buffer) return false;
  const SharedStateFn<EditBuffer&()> held = *buffer;
  return (*held)(hooks.state_handle()).composition.has_value();
}

// The field losing focus keeps what its input method composed, unless the
// window lost the focus: its input method went with it, and the field's
// buffer drops the composition.
void commit_blurred_composition(const FocusCx& in, const FocusApp& app) {
  if (in.window.activity == WindowActivity::Inactive) return;
  const std::optional<std::uint32_t> focused = focused_element(in);
  if (!focused || !composing(in.tree, app.hooks, *focused)) return;
  if (key_edit(in, app.hooks, commit_composition_edit(), false, app.pending)) in.commit.dirty = 1;
}

// A selection started elsewhere goes when focus shows on its way or lands
// in a field; a press that focuses a button keeps what was selected. A
// clear resolves no end, so it reads no node's liveness.
void drop_selection_elsewhere(std::span<const RetainedNode> nodes, SelectionStore& selection,
                              SelectionTracking& tracking, const std::string& path, bool visible) {
  const SelectionRange* range = selection_range(selection);
  if (range == nullptr || range->anchor.path == path) return;
  const auto node = std::ranges::find(nodes, path, &RetainedNode::path);
  const bool field = node != nodes.end() && is_text_field(*node);
  if (visible || field)
    selection_command(SelectableView{nodes, {}, {}}, selection, tracking,
                      selection_command_kind::Clear{});
}

// The record moves; once it did, the old field's caret box and the
// focused link go.
bool land_focus(const FocusSetCx& set, TextInputArea& text_input, std::optional<std::string> path,
                bool visible) {
  const bool changed = move_focus_record(set, std::move(path), visible, false);
  if (changed) {
    // The caret box was the old field's; the input method waits for the
    // next paint's.
    text_input = {};
    set.focus.focused_link.reset();
  }
  return changed;
}

}  // namespace

bool focus_set(const FocusCx& in, const FocusApp& app, std::optional<std::string> path,
               bool visible) {
  const FocusMoveCx move = focus_move_records_of(in);
  field_press_focus_moved(move.pointer, path);
  // The record still names the element losing focus.
  if (move.focus.focused_key != path) {
    commit_blurred_composition(in, app);
    if (path)
      drop_selection_elsewhere(move.nodes, move.selection, move.selection_tracking, *path, visible);
    // The element losing focus is told its key sequence ended.
    call_keyboard_state_handler(key_state_handler_records_of(in), app.hooks, KeysReset{},
                                app.pending);
  }
  const bool changed = land_focus(FocusSetCx{move.focus, move.replies, move.nodes}, move.text_input,
                                  std::move(path), visible);
  if (!sync_text_fields(in.tree, in.focus_state, app.hooks)) return changed;
  // A buffer is application state: the view shows its focus from the next
  // commit.
  in.commit.dirty = 1;
  return true;
}

bool focus_set(const FocusMoveCx& in, std::optional<std::string> path, bool visible) {
  field_press_focus_moved(in.pointer, path);
  if (path && in.focus.focused_key != path)
    drop_selection_elsewhere(in.nodes, in.selection, in.selection_tracking, *path, visible);
  return land_focus(FocusSetCx{in.focus, in.replies, in.nodes}, in.text_input, std::move(path),
                    visible);
}

}  // namespace tarn
