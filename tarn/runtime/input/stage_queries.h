#pragma once

// The questions every input stage asks of the records it holds, answered
// alike for any context that holds them under the runtime's names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct KeyboardRecord;
struct WindowState;

template <class Records>
[[nodiscard]] HoverCx hover_records_of(const Records& r) {
  return HoverCx{r.pointer.state,   r.input.input_queue, r.focus_state.focus,
                 hit_records_of(r), r.motion.clock,      r.deadlines};
}

template <class Records>
[[nodiscard]] LinksCx link_records_of(const Records& r) {
  return LinksCx{r.tree, r.motion, r.paint, r.scroll.states, r.metrics};
}

// A handler context as a delivery starts it: the clock, the focused
// field's text, the modifiers and the focus ring as they stand.
[[nodiscard]] HandlerCx new_handler_cx(const TraceRecord& traces, const MotionState& motion,
                                       const RetainedTree& tree, const FocusState& focus_state,
                                       const KeyboardRecord& keyboard, const WindowState& window,
                                       SelectionReader& selection_reader);
template <class Records>
[[nodiscard]] HandlerCx new_handler_cx(const Records& r) {
  return new_handler_cx(r.traces, r.motion, r.tree, r.focus_state, r.keyboard, r.window,
                        r.selection_reader);
}

template <class Records>
[[nodiscard]] std::optional<std::uint32_t> focused_element(const Records& r) {
  return focused_element(r.tree, r.focus_state.focus);
}

// The first node at `path` that plays no exit and is present with its
// ancestors.
template <class Records>
[[nodiscard]] std::optional<std::uint32_t> find_element_by_path(const Records& r,
                                                                std::string_view path) {
  return find_element_by_path(r.tree, r.motion, r.paint, path);
}

template <class Records>
[[nodiscard]] bool node_in_exit(const Records& r, std::uint32_t index) {
  return node_in_exit(r.tree, r.motion, r.paint, index);
}

}  // namespace tarn
