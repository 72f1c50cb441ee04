/*
 * Builds a HandlerCx from the runtime's records as they stand at the call: clock, arrival,
 * modifiers, focus and the focused field's text. The one-argument template in the header forwards
 * here.
 */
#include "tarn/runtime/input/stage_queries.h"

#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

HandlerCx new_handler_cx(const TraceRecord& traces, const MotionState& motion,
                         const RetainedTree& tree, const FocusState& focus_state,
                         const KeyboardRecord& keyboard, const WindowState& window,
                         SelectionReader& selection_reader) {
  HandlerCx cx;
  // These two are borrowed pointers: the reader and the motion record must outlive the context.
  cx.selection_reader = &selection_reader;
  cx.row_windows = &motion.row_windows.requests;
  if (traces.tracing || traces.motion_inspector) cx.motion_trace.emplace();
  cx.arrival = current_arrival();
  cx.clock = motion.clock;
  if (const std::optional<std::uint32_t> focused = tarn::focused_element(tree, focus_state.focus)) {
    const RetainedNode& node = tree.nodes[*focused];
    // Text is taken when the focused node is an edit field that has one; otherwise focused_text
    // stays as constructed.
    if (node.semantics && (*node.semantics)->edit_field && node.text) {
      cx.focused_text = base::SecretText((*node.text)->text);
    }
  }
  cx.modifiers = modifier_mask(keyboard.modifiers);
  cx.modifiers_companion = keyboard.shift_held;
  cx.focus_visible = focus_state.focus.focus_visible;
  cx.accessibility = window.has_a11y_tree ? 1 : 0;
  return cx;
}

}  // namespace tarn
