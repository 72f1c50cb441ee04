/*
 * Measures how far a container's present children reach downwards or sideways. The four public
 * folds differ only in the measure they pass to the shared fold, which walks the node list and
 * keeps the larger value. Since `from` and `value` come from the caller, a fold can carry on from
 * an earlier result. The walk needs the nodes in depth-first order, with a container's subtree in
 * one unbroken run behind it.
 */
#include "tarn/runtime/extent_folds.h"

#include <algorithm>
#include <cmath>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

template <class T>
T larger(T so_far, T measure) {
  // A NaN so far gives way to the measure. A NaN measure loses by argument order, as std::max
  // returns its first argument when the comparison is false.
  if (std::isnan(so_far)) return measure;
  return std::max(so_far, measure);
}

bool present(const ExtentTree& tree, const RetainedNode& node) {
  const PresencePhase phase = tree.scene.presence_phase(node.node_id).phase;
  return phase != PresencePhase::Absent && phase != PresencePhase::Exiting;
}

// Calls `measure` for every present child of the container from `from` on,
// up to the end of the container's subtree.
template <class T, class Measure>
T fold(const ExtentTree& tree, std::uint32_t container, std::uint32_t from, T value,
       Measure measure) {
  for (std::uint32_t i = from; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    // A parent index below the container's means the subtree is over. For container 3, a node with
    // parent 5 is a deeper descendant and is skipped below, while one with parent 1 ends the walk.
    // `from` must lie past the container, whose own parent would end it at once.
    if (!node.parent || *node.parent < container) break;
    if (*node.parent != container || !present(tree, node)) continue;
    value = larger(value, measure(i));
  }
  return value;
}

// The pointer leads into the growth map and holds only as long as that entry stays there.
const GrowthExtent* growth_of(const ExtentTree& tree, std::uint32_t index) {
  const auto found = tree.growth.find(tree.nodes[index].node_id);
  return found == tree.growth.end() ? nullptr : &found->second;
}

float top(const RetainedNode& n) {
  return n.laid_rect[1];
}
float bottom(const RetainedNode& n) {
  return n.laid_rect[3];
}

}  // namespace

double content_height(const ExtentTree& tree, std::uint32_t child) {
  const RetainedNode& node = tree.nodes[child];
  const GrowthExtent* growth = growth_of(tree, child);
  if (growth == nullptr || !growth->declared) {
    return static_cast<double>(bottom(node)) - static_cast<double>(top(node));
  }
  double rows = 0.0;
  for (const float height : growth->row_heights)
    rows += static_cast<double>(height);
  double gaps = 0.0;
  // The size is unsigned, so an empty list minus one would wrap to a huge count. Three rows of 20
  // with gap 4, lead 8 and trail 8 make 60 + 8 + 16 = 84.
  if (!growth->row_heights.empty()) {
    gaps = static_cast<double>(growth->gap) * static_cast<double>(growth->row_heights.size() - 1);
  }
  return static_cast<double>(growth->trail) + (static_cast<double>(growth->lead) + rows + gaps);
}

double content_bottom_fold(const ExtentTree& tree, std::uint32_t container, std::uint32_t from,
                           double value) {
  const double origin = top(tree.nodes[container]);
  return fold(tree, container, from, value, [&](std::uint32_t i) {
    return (static_cast<double>(top(tree.nodes[i])) - origin) + content_height(tree, i);
  });
}

double content_right_fold(const ExtentTree& tree, std::uint32_t container, std::uint32_t from,
                          double value) {
  const RetainedNode& box = tree.nodes[container];
  return fold(tree, container, from, value, [&](std::uint32_t i) {
    const RetainedNode& child = tree.nodes[i];
    // In a reversed container the reach runs from its right edge to the child's left one: a box
    // 0..300 with a child at 180..300 gives 120.
    const float reach = box.reversed_x ? box.laid_rect[2] - child.laid_rect[0]
                                       : child.laid_rect[2] - box.laid_rect[0];
    return static_cast<double>(reach);
  });
}

float reveal_bottom_fold(const ExtentTree& tree, std::uint32_t container, std::uint32_t from,
                         float value) {
  const float origin = top(tree.nodes[container]);
  // Takes the laid-out bottom as it is, where content_bottom_fold would use a declared growth
  // list's rows.
  return fold(tree, container, from, value,
              [&](std::uint32_t i) { return bottom(tree.nodes[i]) - origin; });
}

float settled_bottom_fold(const ExtentTree& tree, std::uint32_t container, std::uint32_t from,
                          float value) {
  return fold(tree, container, from, value, [&](std::uint32_t i) {
    const RetainedNode& child = tree.nodes[i];
    const GrowthExtent* growth = growth_of(tree, i);
    if (growth == nullptr) return bottom(child);
    // Takes off the part of the trail that exceeds the child's bottom inset: trail 30 and inset 10
    // lift the edge by 20, and a smaller trail leaves it alone. The result is a laid-out
    // coordinate, not a distance from the container's top, so `value` must be one too.
    return bottom(child) - std::max(0.0f, growth->trail - child.insets[3]);
  });
}

}  // namespace tarn
