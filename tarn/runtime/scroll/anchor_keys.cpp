/*
 * Picks the elements that hold the reading position and records how far each was painted below its
 * container's top. capture_scroll_anchors adds the candidates of self-anchoring containers to the
 * keys handlers asked for, then sends every key through capture_one, which pushes an anchor
 * request. All positions come from the last paint, so nothing is recorded unless that paint
 * matches the tree.
 */
#include "tarn/runtime/scroll/anchor_keys.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "tarn/runtime/scroll/held_offsets.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/tree/painted_record.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {

namespace {

// Floor for a scale used as a divisor, so that a paint scale of 0 does not divide by zero.
constexpr float kLeastScale = 1e-4f;

bool is_list(const VirtualListTable& lists, const RetainedNode& node) {
  return lists.entries().find(std::string_view(node.path)) != lists.entries().end();
}

bool sticky(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->sticky;
}

// The previous paint holds a rectangle for every node.
bool painted_current(const ScrollCx& cx) {
  // Node indexes are used directly on the painted records, so both must have the same length.
  return !cx.painted.empty() && cx.painted.size() == cx.tree.nodes.size();
}

// The first child of `parent` that shows in the view from `top`, `height`
// points high.
std::optional<std::uint32_t> first_shown_child(const ScrollCx& cx, std::uint32_t parent, float top,
                                               float height) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  // The subtree of a node follows it in tree order.
  for (std::uint32_t i = parent + 1;
       i < nodes.size() && nodes[i].parent && *nodes[i].parent >= parent; ++i) {
    // Deeper descendants are passed over. For parent 4, a node whose parent is 5 is skipped, and
    // one whose parent is 2 ends the scan.
    if (*nodes[i].parent != parent) continue;
    const Rect& r = cx.painted[i].rect;
    // More than half a point must reach below the top edge: with the top at 100, a child ending at
    // 100.5 is out and one ending at 101 is in.
    if (r.width > 0.0f && r.height > 0.0f && r.y < top + height && r.y + r.height > top + 0.5f &&
        !sticky(nodes[i]) && !cx.in_exit(i))
      return i;
  }
  return std::nullopt;
}

bool anchors_by_itself(const RetainedNode& node) {
  if (!node.semantics) return false;
  const Semantics& s = **node.semantics;
  return s.anchoring != 0 && s.scroll != ScrollSetting::None &&
         s.scroll_axes != ScrollAxes::Horizontal;
}

float scale_at(const ScrollCx& cx, std::uint32_t index) {
  return std::max(paint_scale_of(cx.paint_scales, index), kLeastScale);
}

void capture_one(const ScrollCx& cx, std::string_view key) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  const std::optional<std::uint32_t> element = find_node_by_name(cx, std::nullopt, key);
  if (!element || !nodes[*element].parent) return;
  // The search starts at the parent, so a scroller named by its own key is anchored in the one
  // around it.
  const std::optional<std::uint32_t> container =
      vertical_scroller_from(nodes, nodes[*element].parent);
  if (!container) return;
  // A stuck header above the element holds the view in its place.
  const StickyAncestor header =
      stuck_sticky_ancestor(cx.scroll.sticky.stuck_offsets, cx.scroll.requests.anchors(), nodes,
                            cx.scroll.sticky.on, *element, *container);
  const std::uint32_t measured = header.found ? header.index : *element;
  // Undoes the container's paint scale: tops painted at 150 and 100 under scale 2 give a distance
  // of 25.
  const float distance =
      (cx.painted[measured].rect.y - cx.painted[*container].rect.y) / scale_at(cx, *container);
  cx.scroll.requests.push(SetAnchor{ScrollAnchor{
      std::string(nodes[*element].path), std::string(nodes[*container].path), 0.0,
      header.found ? std::optional<std::string>(nodes[header.index].path) : std::nullopt,
      distance}});
}

}  // namespace

std::optional<std::uint32_t> anchor_candidate(const ScrollCx& cx, const VirtualListTable& lists,
                                              std::uint32_t container) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (!painted_current(cx) || is_list(lists, nodes[container])) return std::nullopt;
  const Rect& view = cx.painted[container].rect;
  std::uint32_t parent = container;
  while (true) {
    const std::optional<std::uint32_t> child = first_shown_child(cx, parent, view.y, view.height);
    if (!child || is_list(lists, nodes[*child])) return std::nullopt;
    // With the view's top at 100, a child starting at 60 is searched further, while one at 99.6 is
    // the answer. The view stays the container's throughout, and a searched child with nothing
    // showing inside gives none, not itself.
    const bool above = view.y - 0.5f > cx.painted[*child].rect.y;
    // In tree order a node's first child comes directly after it, so one look tells whether it has
    // children.
    const bool descends = *child + 1 < nodes.size() && nodes[*child + 1].parent == *child;
    if (!above || !descends) return child;
    parent = *child;
  }
}

void capture_scroll_anchors(const ScrollCx& cx, const VirtualListTable& lists,
                            std::vector<std::string>& requests) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (painted_current(cx)) {
    std::vector<std::uint32_t> walked;
    const std::span<const std::uint32_t> containers =
        summary_nodes(cx.tree.summary, cx.tree.summary.scroll_containers,
                      std::span<const RetainedNode>(nodes), scrolls, walked);
    for (const std::uint32_t i : containers) {
      if (!anchors_by_itself(nodes[i]) ||
          !cx.scroll.states.anchor_allowed(cx.scroll.requests, nodes, i))
        continue;
      // Appended behind the handlers' keys, so both kinds are captured by the loop below.
      if (const std::optional<std::uint32_t> c = anchor_candidate(cx, lists, i))
        requests.emplace_back(nodes[*c].path);
    }
    for (const std::string& key : requests)
      capture_one(cx, key);
  }
  // Emptied even when the paint was not current, so old keys do not carry over to a later capture.
  requests.clear();
}

}  // namespace tarn
