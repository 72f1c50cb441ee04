/*
 * Finds the links inside text nodes, tells their hover, press and focus states, and runs their
 * handlers. Text ranges become rectangles in window points, and hover, press and release all go
 * through the same search over them, from the last node to the first. To run a handler, the
 * element is looked up again by its path, and what the call needs is copied because the handler
 * may change the tree. Nothing is remembered here between calls; the pointer and focus records
 * come from the caller.
 */
#include "tarn/runtime/queries/links.h"

#include <algorithm>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The result points into the node's text, so it must not be kept across a change of the tree.
const TextExtras* extras_of(const RetainedNode& node) {
  if (!node.text || !(*node.text)->extras) return nullptr;
  return &**(*node.text)->extras;
}

// The run of the element's handler with the link's target, traced when
// the runtime traces.
template <class Slot, class... Args>
bool run_link_handler(const LinksCx& links, TraceRecord& traces, std::string_view path,
                      std::uint64_t link, Slot slot, std::string_view what,
                      const StatesView& states, Args&&... args) {
  const std::optional<std::uint32_t> node =
      find_element_by_path(links.tree, links.motion, links.paint, path);
  if (!node) return false;
  const TextExtras* extras = extras_of(links.tree.nodes[*node]);
  // False tells the caller that nothing ran: the text has no extras, no handler of this kind, or
  // fewer links than the index needs.
  if (!extras || !(extras->*slot) || link >= extras->links.size()) return false;
  // Held for the call: the handler may change the tree that holds it.
  const auto handler = *(extras->*slot);
  // Copied like the handler, since the string lives in the extras and is passed on by reference.
  const std::string target = extras->links[link].target;
  // Logged before the call, so whatever the handler traces comes after this line.
  if (traces.tracing)
    push_trace_text(traces.trace_texts, std::string(what) + " " + std::string(path) + " " + target);
  (*handler)(states, target, std::forward<Args>(args)...);
  return true;
}

}  // namespace

std::size_t link_count(const RetainedNode& node) {
  const TextExtras* extras = extras_of(node);
  return extras ? extras->links.size() : 0;
}

std::vector<LinkRect> link_rects(const LinksCx& cx, std::uint32_t index,
                                 const std::array<float, 4>& element, float scale) {
  const RetainedNode& node = cx.tree.nodes[index];
  const TextExtras* extras = extras_of(node);
  if (!extras || extras->links.empty() || !has_laid_out_text(node)) return {};
  // A scale of zero or below is raised to 0.0001, which keeps the division by it finite.
  const float s = std::max(scale, 0.0001f);
  // Layout units are device pixels at the element's scale.
  const float unit = cx.metrics.scale_factor / s;
  // The insets grow with the element's scale, while text offsets are divided by the unit. With a
  // window factor of 2 and scale 1 the unit is 2, so an x0 of 30 lies 15 points right of this
  // origin; at scale 2 the unit is 1 and it lies 30 points right.
  const float x = element[0] + node.insets[0] * s;
  const float y = element[1] + node.insets[1] * s;
  const TextRef text = text_ref_of(*node.measured_text);
  std::vector<LinkRect> out;
  for (std::uint64_t i = 0; i < extras->links.size(); ++i) {
    const TextLink& link = extras->links[i];
    // One link can give several rectangles, for instance when it wraps across lines; they carry
    // the same link index.
    for (const SelectionRect& r : paragraphs_selection_rects(text, link.start, link.end))
      out.push_back(
          LinkRect{i,
                   {x + static_cast<float>(r.x0) / unit, y + static_cast<float>(r.y0) / unit,
                    x + static_cast<float>(r.x1) / unit, y + static_cast<float>(r.y1) / unit}});
  }
  return out;
}

std::optional<LinkHit> link_at_pointer(const LinksCx& cx, std::uint32_t index, Point window_point) {
  const TextExtras* extras = extras_of(cx.tree.nodes[index]);
  if (!extras || extras->links.empty()) return std::nullopt;
  const Rect r = node_rect_in(cx.states, cx.metrics, cx.tree.nodes, index, true);
  const float scale = paint_scale_of(cx.paint, index);
  // Rectangles come in link order, so where two links overlap the one listed first is hit.
  for (const LinkRect& l :
       link_rects(cx, index, {r.x, r.y, r.x + r.width, r.y + r.height}, scale)) {
    const auto& [x0, y0, x1, y1] = l.rect;
    // Left and top edges belong to a rectangle, right and bottom edges do not, so a point on the
    // edge shared by two neighbours hits only one of them.
    if (x0 <= window_point.x && window_point.x < x1 && y0 <= window_point.y && window_point.y < y1)
      return LinkHit{l.link, extras->links[l.link].target};
  }
  return std::nullopt;
}

std::optional<PointedLink> link_under(const LinksCx& cx, Point window_point) {
  // Text takes no pointer input of its own, so the link is looked for in
  // the texts themselves, the last drawn first.
  for (std::uint32_t i = static_cast<std::uint32_t>(cx.tree.nodes.size()); i-- > 0;) {
    // The cheap tests come first: texts without extras and nodes in exit are passed over before
    // any rectangles are built.
    if (!extras_of(cx.tree.nodes[i]) || node_in_exit(cx.tree, cx.motion, cx.paint, i)) continue;
    if (std::optional<LinkHit> hit = link_at_pointer(cx, i, window_point))
      return PointedLink{i, std::move(*hit)};
  }
  return std::nullopt;
}

std::optional<input::Link> link_released(const LinksCx& cx, const PointerState& pointer, Point p) {
  // Where the button went down: a press an element took keeps its point;
  // a press on plain text leaves the pointer there until it moves.
  std::optional<Point> down;
  if (const auto* press = std::get_if<PressRecord>(&pointer.press)) {
    // A press that has moved leaves no point and does not fall back to the pointer's position, so
    // a drag that ends on a link does not activate it.
    if (!press->moved) down = press->point;
  } else if (pointer.pressed_since_move) {
    down = pointer.position;
  }
  if (!down) return std::nullopt;
  const std::optional<PointedLink> up = link_under(cx, p);
  if (!up) return std::nullopt;
  // The press point is tested against the node found at the release, not searched for afresh. Both
  // points must lie on the same link: a press on link 0 released on link 1 of the same text gives
  // nothing.
  const std::optional<LinkHit> at_down = link_at_pointer(cx, up->node, *down);
  if (!at_down || at_down->link != up->hit.link) return std::nullopt;
  return input::Link{std::string(cx.tree.nodes[up->node].path), up->hit.link};
}

std::optional<PressedLink> link_pressed_at(const LinksCx& cx, Point p) {
  std::optional<PointedLink> at = link_under(cx, p);
  if (!at) return std::nullopt;
  // Holds the path, not the node index; link_states later compares it with the path of the node it
  // is asked about.
  return PressedLink{std::string(cx.tree.nodes[at->node].path), at->hit.link};
}

HoveredLinks link_states(const LinksCx& cx, const PointerState& pointer, const FocusRecord& focus,
                         std::uint32_t index) {
  const RetainedNode& node = cx.tree.nodes[index];
  HoveredLinks out;
  // Texts take no pointer input, so the text under the pointer is the
  // topmost one whose link holds it.
  if (pointer.position)
    if (const std::optional<PointedLink> at = link_under(cx, *pointer.position);
        at && at->node == index)
      out.hovered = static_cast<std::uint32_t>(at->hit.link);
  // A link shows as pressed only while the pointer is over it: sliding off drops the state, and
  // sliding back restores it as long as the pressed record is still there.
  if (pointer.pressed_link && pointer.pressed_link->path == node.path && out.hovered &&
      *out.hovered == pointer.pressed_link->link)
    out.pressed = out.hovered;
  // The focused index is checked against the present count, since the text may have fewer links
  // than when focus was set. Focus that is not marked visible shows nothing.
  if (focus.focused_link && focus.focus_visible != 0 && focus.focused_key == node.path &&
      *focus.focused_link < link_count(node))
    out.focused = static_cast<std::uint32_t>(*focus.focused_link);
  return out;
}

std::vector<ShownLinks> shown_link_states(const LinksCx& cx, const PointerState& pointer,
                                          const FocusRecord& focus) {
  // At most two texts can have something to show, the one under the pointer and the focused one. A
  // pressed link needs no search of its own because it has to be hovered as well.
  std::vector<std::uint32_t> nodes;
  if (pointer.position)
    if (const std::optional<PointedLink> at = link_under(cx, *pointer.position))
      nodes.push_back(at->node);
  if (focus.focused_link && focus.focused_key)
    if (const auto at = find_element_by_path(cx.tree, cx.motion, cx.paint, *focus.focused_key))
      nodes.push_back(*at);
  std::vector<ShownLinks> out;
  for (const std::uint32_t i : nodes) {
    const std::string_view path = cx.tree.nodes[i].path;
    // The same text can be both hovered and focused. Its first entry already holds both states, so
    // the second is dropped.
    if (std::ranges::any_of(out, [&](const ShownLinks& s) { return s.path == path; })) continue;
    const HoveredLinks links = link_states(cx, pointer, focus, i);
    // Texts with no state set are left out, for example one that has focus that is not marked
    // visible.
    if (links != HoveredLinks{}) out.push_back(ShownLinks{std::string(path), links});
  }
  return out;
}

bool dispatch_link(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                   std::string_view path, std::uint64_t link, HandlerCx& cx) {
  // The pointer to member picks which handler runs; the lookup, the index check and the tracing
  // are shared with the secondary action.
  return run_link_handler(links, traces, path, link, &TextExtras::on_link, "link", states, cx);
}

bool dispatch_link_secondary(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                             std::string_view path, std::uint64_t link, Point window_point,
                             HandlerCx& cx) {
  // The point reaches the handler as two separate numbers, after the target and before cx.
  return run_link_handler(links, traces, path, link, &TextExtras::on_link_secondary,
                          "link secondary", states, window_point.x, window_point.y, cx);
}

bool activate_focused_link(const LinksCx& links, TraceRecord& traces, const StatesView& states,
                           std::uint32_t index, std::optional<std::uint64_t> focused_link,
                           HandlerCx& cx) {
  const RetainedNode& node = links.tree.nodes[index];
  // A node without links counts zero, so this refuses it too, whatever index is focused.
  if (!focused_link || *focused_link >= link_count(node)) return false;
  // Copied: the handler may rebuild the tree that holds the path.
  const std::string path(node.path);
  // The result is that of the dispatch, so even a valid index gives false when the text has no
  // link handler.
  return dispatch_link(links, traces, states, path, *focused_link, cx);
}

}  // namespace tarn
