/*
 * Turns one request from assistive technology into the runtime operation that fits its kind. Focus
 * and field edits run at once through the focus records, a step calls the element's own handler,
 * and scrolls and reveals are pushed on the handler context. An edit carries no path of its own,
 * so the named field is focused before the edit runs. The meaning of `value`, `words` and `flags`
 * changes with the action, so each case reads them its own way.
 */
#include "tarn/runtime/input/a11y_delivery.h"

#include <bit>

#include <fmt/format.h>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

using input::A11yActionKind;

// The text is dropped when the log is off, but callers have already formatted it by then.
void log(InputRecord& input, std::string text) {
  if (input.input_log_on) push_trace_text(input.input_log, std::move(text));
}

bool focused_on(const FocusState& focus_state, const std::string& path) {
  const auto& key = focus_state.focus.focused_key;
  return key && *key == path;
}

// An element without a step handler returns false before anything is logged or marked dirty. The
// sign and size of `a.value` go to the handler unchanged.
bool step(const RetainedNode& node, InputRecord& input, CommitRecord& commit, AppHooks& hooks,
          const input::A11yAction& a) {
  const Behaviour* b =
      node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
  if (!b || !b->on_step) return false;
  log(input, fmt::format("a11y step {} {}", a.value, a.path));
  // A local copy is called, so the call does not run through the slot in the node's behaviour.
  const SharedStateFn<void(std::int32_t)> handler = *b->on_step;
  (*handler)(hooks.state_handle(), a.value);
  commit.dirty = 1;
  return true;
}

// The field's own copy and cut keys, which put the selection on the
// clipboard as a player's Ctrl+C and Ctrl+X do.
KeyPress clipboard_key(A11yActionKind action) {
  KeyPress key;
  key.key = KeyKind::Command;
  // Anything but a copy gets the cut key; for the other edits the key is built too, but
  // `field_edit_of` leaves it unused.
  key.character = action == A11yActionKind::Copy ? U'c' : U'x';
  key.ctrl = key.command = true;
  return key;
}

// The edit a request asks of the field it names; a copy or a cut presses
// `clipboard`, which the caller holds while the edit runs.
FocusedEdit field_edit_of(const input::A11yAction& a, const KeyPress& clipboard) {
  switch (a.action) {
    case A11yActionKind::SetValue:
      return replace_all_edit(a.text);
    case A11yActionKind::ReplaceSelection:
      return insert_text_edit(a.text);
    case A11yActionKind::Copy:
    case A11yActionKind::Cut:
      return apply_key_edit(clipboard, nullptr);
    // Of the actions the caller sends here, only SetSelection is left; its two ends are in
    // `words`.
    default:
      return set_selection_edit(a.words[0], a.words[1]);
  }
}

bool scroll_by_steps(const RetainedTree& tree, const ScrollServices& scroll,
                     const input::A11yAction& a, HandlerCx& cx) {
  const RetainedNode* node = nullptr;
  for (const RetainedNode& n : tree.nodes) {
    if (n.path.view() == a.path) {
      node = &n;
      break;
    }
  }
  if (!node) return false;
  // A node that exists but has no scroll state refuses the request, as a missing node does.
  const ScrollState* state = scroll.states.find(node->node_id);
  if (!state) return false;
  const bool page = (a.flags & input::A11yAction::kPage) != 0;
  // The low 32 bits of the word hold a signed count: 0xFFFFFFFF becomes -1, a step back.
  const auto vertical = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.words[0]));
  // A purely vertical page request is passed on as a page count, so the 0.9 factor below applies
  // to pages only when there is a horizontal part.
  if (a.value == 0 && page) {
    cx.push_pages(a.path, vertical);
    return true;
  }
  const float width = node->laid_rect[2] - node->laid_rect[0];
  const float height = node->laid_rect[3] - node->laid_rect[1];
  // A page is nine tenths of the node's own laid-out size, so 500 wide moves 450 and keeps 50 in
  // view; a plain step is 40.
  const double step_x = page ? 0.9 * width : 40.0;
  const double step_y = page ? 0.9 * height : 40.0;
  const double dx = a.value * step_x;
  // A reversed axis counts the other way: from x = 100, two plain steps lead to 180, or to 20 when
  // reversed. The target is not clamped here.
  const double x = state->x_reversed ? state->x - dx : state->x + dx;
  const double y = state->y + vertical * step_y;
  cx.push_scroll_to(a.path, static_cast<float>(x), static_cast<float>(y));
  return true;
}

}  // namespace

bool deliver_a11y_action(const A11yCx& in, AppHooks& hooks, input::A11yAction& a, HandlerCx& cx) {
  switch (a.action) {
    case A11yActionKind::Focus:
      log(in.focus.input, fmt::format("a11y focus {}", a.path));
      focus_set(in.focus, FocusApp{hooks, cx}, a.path, true);
      // `words[1]` names a link only when bit 0 of `words[0]` is set. It is written after
      // `focus_set`, onto the focus that call leaves behind.
      if (a.words[0] & 1u) in.focus.focus_state.focus.focused_link = a.words[1];
      return true;
    case A11yActionKind::Step: {
      const std::optional<std::uint32_t> element = find_element_by_path(in.focus, a.path);
      return element &&
             step(in.focus.tree.nodes[*element], in.focus.input, in.focus.commit, hooks, a);
    }
    case A11yActionKind::SetValue:
    case A11yActionKind::ReplaceSelection:
    case A11yActionKind::SetSelection:
    case A11yActionKind::Copy:
    case A11yActionKind::Cut: {
      // A field that already has the focus is not focused again, so repeated edits skip the focus
      // change.
      if (!focused_on(in.focus.focus_state, a.path))
        focus_set(in.focus, FocusApp{hooks, cx}, a.path, true);
      log(in.focus.input, fmt::format("a11y edit {}", a.path));
      // Named here rather than passed as a temporary inside the helper, so that the key lives
      // until `key_edit` returns.
      const KeyPress clipboard = clipboard_key(a.action);
      return key_edit(in.focus, hooks, field_edit_of(a, clipboard), false, cx);
    }
    case A11yActionKind::Reveal:
      cx.push_reveal(a.path);
      return true;
    case A11yActionKind::ScrollBySteps:
      return scroll_by_steps(in.focus.tree, in.scroll, a, cx);
    case A11yActionKind::ScrollTo:
      // Both offsets travel as raw float bits, not as numbers: 0x42C80000 is 100.0. A plain
      // integer conversion would give a huge offset instead.
      cx.push_scroll_to(a.path, std::bit_cast<float>(static_cast<std::uint32_t>(a.value)),
                        std::bit_cast<float>(static_cast<std::uint32_t>(a.words[0])));
      return true;
  }
  // Each case above returns, so only an action outside the listed kinds gets here.
  return false;
}

}  // namespace tarn
