#pragma once

// The records input routing reads and writes: the window host and the
// frame driver lend them for one delivery, and every input operation takes
// them instead of the whole runtime.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/runtime/input/autoscroll.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/hover.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct CaretRecord;
struct ClipboardRequests;
struct CommitRecord;
struct FocusState;
struct InputRecord;
struct KeyboardRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PendingReplies;
struct PointerInput;
struct RetainedTree;
struct ScrollServices;
struct TextRecord;
struct TraceRecord;
struct WindowMetrics;
struct WindowState;
class VirtualListTable;

struct InputCx {
  WindowMetrics& metrics;
  RetainedTree& tree;
  ScrollServices& scroll;
  MotionState& motion;
  PaintState& paint;
  // The runtime's wake times, sorted.
  std::vector<double>& deadlines;
  InputRecord& input;
  PointerInput& pointer;
  FocusState& focus_state;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  // The virtual lists, which a selection through their rows reads.
  VirtualListTable& lists;
  AutoscrollRecord& autoscroll;
  KeyboardRecord& keyboard;
  CaretRecord& caret;
  ModalRecord& modal;
  WindowState& window;
  CommitRecord& commit;
  TraceRecord& traces;
  TextRecord& texts;
  // The context handlers left for the next frame: a key up waits while it
  // holds work.
  const HandlerCx& pending;
  PendingReplies& pending_replies;
  // The reads whose callbacks wait for the clipboard's answer.
  ClipboardRequests& clipboard;
};

[[nodiscard]] HitCx hit_records(const InputCx& in);
[[nodiscard]] HoverCx hover_records(const InputCx& in);
[[nodiscard]] LinksCx link_records(const InputCx& in);

// A handler context as a delivery starts it: the clock, the focused
// field's text, the modifiers and the focus ring as they stand.
[[nodiscard]] HandlerCx new_handler_cx(const TraceRecord& traces, const MotionState& motion,
                                       const RetainedTree& tree, const FocusState& focus_state,
                                       const KeyboardRecord& keyboard, const WindowState& window);
[[nodiscard]] HandlerCx new_handler_cx(const InputCx& in);

[[nodiscard]] std::optional<std::uint32_t> focused_element(const InputCx& in);

// The first node at `path` that plays no exit and is present with its
// ancestors.
[[nodiscard]] std::optional<std::uint32_t> find_element_by_path(const InputCx& in,
                                                                std::string_view path);

[[nodiscard]] bool node_in_exit(const InputCx& in, std::uint32_t index);

// A line of the trace, while tracing.
void format_for_trace(const InputCx& in, std::string_view text);

}  // namespace tarn
