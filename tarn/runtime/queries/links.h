#pragma once

// Links in text elements: where each is drawn, which one lies under a
// point, and running the element's link handlers when one is activated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/paint/records/link_states.h"

namespace tarn {

class ScrollTable;
struct FocusRecord;
struct HandlerCx;
struct MotionState;
struct PaintState;
struct RetainedNode;
struct RetainedTree;
struct StatesView;
struct TraceRecord;
struct WindowMetrics;

// What finding links reads: the retained tree, what motion and paint show
// of it, its containers' scroll offsets and the window's metrics.
struct LinksCx {
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  const ScrollTable& states;
  const WindowMetrics& metrics;
};

// One rectangle of a link, one per laid-out line, in window points: the
// link's index among the element's links and its x0, y0, x1, y1.
struct LinkRect {
  std::uint64_t link = 0;
  std::array<float, 4> rect{};
};

// The rectangles of the element's links laid out in `element` (x0, y0, x1,
// y1), at the element's scale; in link order, then line order.
[[nodiscard]] std::vector<LinkRect> link_rects(const LinksCx& cx, std::uint32_t index,
                                               const std::array<float, 4>& element, float scale);

// The link under a window point, and where it leads.
struct LinkHit {
  std::uint64_t link = 0;
  std::string target;
};
// The first link whose rectangle holds the point; the right and bottom
// edges lie outside.
[[nodiscard]] std::optional<LinkHit> link_at_pointer(const LinksCx& cx, std::uint32_t index,
                                                     Point window_point);

// The text element under a window point and its link there, for the
// pointer's cursor (a hand over a link).
struct PointedLink {
  std::uint32_t node = 0;
  LinkHit hit;
};
[[nodiscard]] std::optional<PointedLink> link_under(const LinksCx& cx, Point window_point);

// What a primary release at `p` activates: the link it went down on, when
// the press stayed in place and the release is over the same link.
[[nodiscard]] std::optional<input::Link> link_released(const LinksCx& cx,
                                                       const PointerState& pointer, Point p);

// The link a press at `p` goes down on, remembered until its release.
[[nodiscard]] std::optional<PressedLink> link_pressed_at(const LinksCx& cx, Point p);

// Which of the element's links paint shows hovered, pressed and focused:
// the link under the pointer; the pressed link only while the pointer is
// on it; the focused link while the focus shows.
[[nodiscard]] HoveredLinks link_states(const LinksCx& cx, const PointerState& pointer,
                                       const FocusRecord& focus, std::uint32_t index);

// The link states of the texts the pointer, the press and the focus are
// on: what paint draws links with this frame.
[[nodiscard]] std::vector<ShownLinks> shown_link_states(const LinksCx& cx,
                                                        const PointerState& pointer,
                                                        const FocusRecord& focus);

// How many links the element's text holds.
[[nodiscard]] std::size_t link_count(const RetainedNode& node);

// Run the element's link handler with the link's target; false when the
// element, the handler or the link is gone. The run is traced in `traces`
// while they trace.
bool dispatch_link(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                   std::string_view path, std::uint64_t link, HandlerCx& cx);
bool dispatch_link_secondary(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                             std::string_view path, std::uint64_t link, Point window_point,
                             HandlerCx& cx);

// The keyboard's activation of the focused link of the element at
// `index`: its link handler runs as for a click; false without a focused
// link the element holds, or without a handler.
bool activate_focused_link(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                           std::uint32_t index, std::optional<std::uint64_t> focused_link,
                           HandlerCx& cx);

}  // namespace tarn
