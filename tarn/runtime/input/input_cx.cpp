/*
 * Narrows the wide input context to the smaller record sets that hover, links and hit tests take,
 * and builds the context a handler call starts from. The overloads taking the input context pick
 * out its fields and forward to functions that know nothing of it, so the logic stays in one
 * place.
 */
#include "tarn/runtime/input/input_cx.h"

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/platform/window_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

HitCx hit_records(const InputCx& in) {
  return hit_records_of(in);
}

// The clock is copied, so the result keeps the time of this call, while its state, queue, focus
// and deadlines remain references to the live records.
HoverCx hover_records(const InputCx& in) {
  return HoverCx{in.pointer.state, in.input.input_queue, in.focus_state.focus,
                 hit_records(in),  in.motion.clock,      in.deadlines};
}

LinksCx link_records(const InputCx& in) {
  return LinksCx{in.tree, in.motion, in.paint, in.scroll.states, in.metrics};
}

HandlerCx new_handler_cx(const TraceRecord& traces, const MotionState& motion,
                         const RetainedTree& tree, const FocusState& focus_state,
                         const KeyboardRecord& keyboard, const WindowState& window) {
  HandlerCx cx;
  // Either tracing or the motion inspector is enough to start a motion trace.
  if (traces.tracing || traces.motion_inspector) cx.motion_trace.emplace();
  cx.arrival = current_arrival();
  cx.clock = motion.clock;
  if (const std::optional<std::uint32_t> focused = tarn::focused_element(tree, focus_state.focus)) {
    const RetainedNode& node = tree.nodes[*focused];
    // All three must hold: semantics, an edit field and text. Otherwise the focused text keeps its
    // default.
    if (node.semantics && (*node.semantics)->edit_field && node.text) {
      cx.focused_text = base::SecretText((*node.text)->text);
    }
  }
  cx.modifiers = modifier_mask(keyboard.modifiers);
  // Read from its own field, not from the modifiers above: a key header stores new modifiers
  // without touching shift_held, so the two can differ.
  cx.modifiers_companion = keyboard.shift_held;
  cx.focus_visible = focus_state.focus.focus_visible;
  cx.accessibility = window.has_a11y_tree ? 1 : 0;
  return cx;
}

HandlerCx new_handler_cx(const InputCx& in) {
  return new_handler_cx(in.traces, in.motion, in.tree, in.focus_state, in.keyboard, in.window);
}

std::optional<std::uint32_t> focused_element(const InputCx& in) {
  return tarn::focused_element(in.tree, in.focus_state.focus);
}

std::optional<std::uint32_t> find_element_by_path(const InputCx& in, std::string_view path) {
  return tarn::find_element_by_path(in.tree, in.motion, in.paint, path);
}

bool node_in_exit(const InputCx& in, std::uint32_t index) {
  return tarn::node_in_exit(in.tree, in.motion, in.paint, index);
}

void format_for_trace(const InputCx& in, std::string_view text) {
  // The text is copied into a string just while tracing; otherwise it is dropped.
  if (in.traces.tracing) push_trace_text(in.traces.trace_texts, std::string(text));
}

}  // namespace tarn
