/*
 * Finds the elements whose drawn width has not reached the new layout, marks their subtrees as
 * placed at once and works out how far their content must be moved back. The subtree and child
 * scans rely on tree order: a parent comes before its children and a subtree is one unbroken
 * stretch of the list. The mask and held set of the last commit carry over which child the offset
 * follows, so that it does not switch between commits.
 */
#include "tarn/runtime/motion/landing_hold.h"

#include <cmath>
#include <optional>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// A width within this of its layout is landed.
constexpr float kLandedWidth = 0.5f;

// Nodes without semantics never ask for a hold.
bool asks_hold(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->landing_hold != 0;
}

// The laid-out left edge relative to the parent's, as the scene keeps it.
float laid_x(std::span<const RetainedNode> nodes, const RetainedNode& node) {
  const float x = node.laid_rect[0];
  return node.parent ? x - nodes[*node.parent].laid_rect[0] : x;
}

// Whether node i's subtree in `nodes` holds a node the mask marks.
bool subtree_marked(std::span<const RetainedNode> nodes, std::span<const std::uint8_t> mask,
                    std::uint32_t i) {
  for (std::uint32_t j = i; j < nodes.size(); ++j) {
    // The first node whose parent lies before i ends the subtree. With i = 2, parents 2 and 3
    // continue it and parent 0 stops it; i itself is exempt because its own parent comes earlier.
    if (j > i && !(nodes[j].parent && *nodes[j].parent >= i)) break;
    if (mask[j] != 0) return true;
  }
  return false;
}

// The children of node i the scene shows and that are not leaving.
std::vector<std::uint32_t> live_children(const Scene& scene, std::span<const RetainedNode> nodes,
                                         std::uint32_t i) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t j = i + 1; j < nodes.size(); ++j) {
    const std::optional<std::uint32_t> parent = nodes[j].parent;
    if (!parent || *parent < i) break;
    // A deeper descendant is skipped, but the scan goes on to later children.
    if (*parent != i) continue;
    const PresencePhase phase = scene.presence_phase(nodes[j].node_id).phase;
    if (phase != PresencePhase::Absent && phase != PresencePhase::Exiting) out.push_back(j);
  }
  return out;
}

// The child whose place the hold keeps: the one the last hold kept, else
// the first.
std::optional<std::uint32_t> kept_child(const LandingHoldInput& in,
                                        std::span<const std::uint32_t> children) {
  if (children.empty()) return std::nullopt;
  // The old mask is indexed by old node, so it is used only when its size matches the old list;
  // otherwise the first child is taken.
  if (in.old_mask.size() == in.old_nodes.size() && in.old_index) {
    for (const std::uint32_t c : children) {
      const std::optional<std::uint32_t> old = in.old_index(in.nodes[c].node_id);
      if (old && *old < in.old_nodes.size() && subtree_marked(in.old_nodes, in.old_mask, *old))
        return c;
    }
  }
  return children.front();
}

// Records the subtree twice: in the mask by index, which holds for this list alone, and in the
// held set by node id.
void mark_subtree(MotionState& motion, std::span<const RetainedNode> nodes, std::uint32_t i,
                  std::vector<std::uint8_t>& mask) {
  for (std::uint32_t j = i; j < nodes.size(); ++j) {
    if (j > i && !(nodes[j].parent && *nodes[j].parent >= i)) break;
    mask[j] = 1;
    motion.held.insert(nodes[j].node_id);
  }
}

}  // namespace

std::vector<LandingHold> compute_landing_holds(MotionState& motion, const LandingHoldInput& in,
                                               std::vector<std::uint8_t>& mask) {
  // Both are cleared before the early return, so a commit without holds leaves an empty mask and
  // no held ids behind.
  mask.clear();
  motion.held.clear();
  if (in.motion_off || !in.enabled) return {};
  mask.assign(in.nodes.size(), 0);
  const Scene& scene = motion.scene;
  std::vector<LandingHold> holds;
  for (std::uint32_t i = 0; i < in.nodes.size(); ++i) {
    const RetainedNode& node = in.nodes[i];
    if (!asks_hold(node)) continue;
    // Without a drawn frame there is no old place to hold the content at.
    const std::optional<Rect> drawn = scene.frame_rect(node.node_id, prop::kFrame);
    if (!drawn) continue;
    // The laid-out rectangle stores edges, so the width is right minus left.
    const float width = node.laid_rect[2] - node.laid_rect[0];
    // Drawn at 120 for a layout of 100 the element is held; at 100.4 it has landed.
    if (std::fabs(drawn->width - width) <= kLandedWidth) continue;
    const std::vector<std::uint32_t> children = live_children(scene, in.nodes, i);
    float child_offset = 0.0f;
    if (const std::optional<std::uint32_t> c = kept_child(in, children)) {
      if (const std::optional<Rect> f = scene.frame_rect(in.nodes[*c].node_id, prop::kFrame))
        child_offset = f->x - laid_x(in.nodes, in.nodes[*c]);
    }
    // The walk still enters the marked subtree, so a nested element that asks can add a hold of
    // its own.
    mark_subtree(motion, in.nodes, i, mask);
    // Sums the displacements of element and kept child: drawn at 30 and laid out at 10, with the
    // child drawn at 8 and laid out at 5, gives 20 + 3 = 23. Without such a child only the
    // element's own part counts.
    holds.push_back({i, child_offset + drawn->x - laid_x(in.nodes, node)});
  }
  return holds;
}

}  // namespace tarn
