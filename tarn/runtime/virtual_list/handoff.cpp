/*
 * Eases the frames around a list that grows downward into the element beneath it, paced by one
 * newly mounted row, the driver. build_handoff compares old and new boxes, finds the driver and
 * records how far each displaced element's shown frame lies from its laid-out one. It must run
 * while the scene still shows the old frames, since those offsets are read from it. step_handoff
 * then turns the driver's progress into a share still to go, from 1 down to 0, and scales the
 * recorded offsets and the other growing rows by it. Elements are tied to their node ids; the
 * stored indices are only hints.
 */
#include "tarn/runtime/virtual_list/handoff.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/scene_frame.h"

namespace tarn {
namespace {

// Vertical edges this close count as touching in grew_into, so rounding in layout does not break
// the match. The container's left, top and right edges are compared exactly.
constexpr float kSlack = 1.0f / 64.0f;

float top(const RetainedNode& n) {
  return n.laid_rect[1];
}

float bottom(const RetainedNode& n) {
  return n.laid_rect[3];
}

// Gives the first node in list order that passes either test. Both tests run on one node before
// the next is looked at, so an earlier key match wins over a later exact path.
std::optional<std::uint32_t> trailing_in(std::span<const RetainedNode> nodes,
                                         std::string_view path) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    if (n.path == path) return i;
    if (n.key && key_path_matches(path, n.path.view(), *n.key)) return i;
  }
  return std::nullopt;
}

const RetainedNode* old_node(const RetainedTree& old, std::uint64_t id) {
  const std::optional<std::uint32_t> at = old.node_ids.find(id);
  // The index's answer counts only when it is in range and the node there carries the same id, so
  // an outdated entry reads as no node instead of a wrong one.
  if (!at || *at >= old.nodes.size() || old.nodes[*at].node_id != id) return nullptr;
  return &old.nodes[*at];
}

// The element at `at` when it still is `id`, else looked up, `at` then
// moved to where it stands now.
const RetainedNode* held_node(const RetainedTree& tree, std::uint32_t& at, std::uint64_t id) {
  if (at < tree.nodes.size() && tree.nodes[at].node_id == id) return &tree.nodes[at];
  const RetainedNode* n = old_node(tree, id);
  // The node lies inside tree.nodes, so the pointer difference is its index; storing it makes the
  // next frame's lookup direct.
  if (n != nullptr) at = static_cast<std::uint32_t>(n - tree.nodes.data());
  return n;
}

// The container grew downward into the trailing element, which shrank from
// its top and kept its bottom.
bool grew_into(const RetainedNode& was_container, const RetainedNode& container,
               const RetainedNode& was_trailing, const RetainedNode& trailing) {
  const auto near = [](float a, float b) { return std::fabs(a - b) <= kSlack; };
  // With a container from 0 to 100 and a trailing element from 100 to 300, new boxes of 0 to 140
  // and 140 to 300 pass. A trailing element now at 140 to 340 fails, because it was pushed down
  // whole and did not give up height.
  return top(was_trailing) < top(trailing) && near(top(was_trailing), bottom(was_container)) &&
         near(top(trailing), bottom(container)) && near(bottom(was_trailing), bottom(trailing)) &&
         was_container.laid_rect[0] == container.laid_rect[0] &&
         was_container.laid_rect[1] == container.laid_rect[1] &&
         was_container.laid_rect[2] == container.laid_rect[2];
}

// The row mounted by this commit under the key: laid out with its height
// current and not yet known to the scene.
std::optional<std::uint32_t> driver_of(const HandoffInputs& in) {
  for (std::uint32_t i = in.list + 1; i < in.nodes.size(); ++i) {
    const RetainedNode& n = in.nodes[i];
    // Only direct children of the list count, and a row without a key never equals row_key.
    if (n.parent != in.list || n.key != in.row_key) continue;
    if (n.flag_4 == 0 && in.scene.slot_of(n.node_id) == kNone) return i;
  }
  return std::nullopt;
}

// The elements whose frames the hand-off may hold: both ancestor chains,
// the trailing element's subtree and its siblings that kept their boxes.
std::vector<std::uint32_t> candidates(const HandoffInputs& in, std::uint32_t trailing) {
  std::vector<std::uint32_t> out;
  std::unordered_set<std::uint32_t> seen;
  const auto add = [&](std::uint32_t i) {
    // The two ancestor chains meet on the way to the root, so the set keeps a shared ancestor from
    // being recorded twice.
    if (seen.insert(i).second) out.push_back(i);
  };
  for (std::optional<std::uint32_t> at = in.container; at; at = in.nodes[*at].parent)
    add(*at);
  for (std::optional<std::uint32_t> at = trailing; at; at = in.nodes[*at].parent)
    add(*at);
  // The end index is taken as inclusive, hence the `<=` below, with the node count as a second
  // bound.
  const std::uint32_t end = subtree_end(in.nodes, trailing);
  for (std::uint32_t i = trailing + 1; i <= end && i < in.nodes.size(); ++i)
    add(i);
  const std::optional<std::uint32_t> parent = in.nodes[trailing].parent;
  // When the trailing element has no parent the scan starts at 0 and matches the other parentless
  // nodes.
  for (std::uint32_t i = parent ? *parent + 1 : 0; i < in.nodes.size(); ++i) {
    if (i == trailing || in.nodes[i].parent != parent) continue;
    const RetainedNode* was = old_node(in.old, in.nodes[i].node_id);
    // A sibling that layout itself moved or resized, or that is new in this commit, is left out.
    if (was != nullptr && was->laid_rect == in.nodes[i].laid_rect) add(i);
  }
  return out;
}

std::vector<HandoffRow> displaced_rows(const HandoffInputs& in, std::uint32_t trailing) {
  std::vector<HandoffRow> rows;
  for (const std::uint32_t i : candidates(in, trailing)) {
    const std::uint64_t id = in.nodes[i].node_id;
    if (in.scene.slot_of(id) == kNone) continue;
    const std::optional<Rect> shown = in.scene.frame_rect(id, prop::kFrame);
    if (!shown) continue;
    const Rect laid = scene_frame(in.nodes[i], in.nodes);
    // Offsets are shown minus laid out. A trailing element shown at y 100 with height 200 and now
    // laid at y 140 with height 160 gets dy -40 and dh +40. The two cancel at the bottom edge, so
    // it stays at 300 whatever share of them is applied.
    const float dy = shown->y - laid.y;
    const float dh = shown->height - laid.height;
    if (dy != 0.0f || dh != 0.0f) rows.push_back(HandoffRow{laid, id, dy, dh, i});
  }
  return rows;
}

std::vector<HandoffFollower> growing_rows(const HandoffInputs& in, std::uint32_t driver) {
  std::vector<HandoffFollower> out;
  for (std::uint32_t i = in.list + 1; i < in.nodes.size(); ++i) {
    const RetainedNode& n = in.nodes[i];
    if (n.parent != in.list || i == driver) continue;
    const auto f = in.followers.find(n.node_id);
    // A row without a follower or with a settled one has no growth left to pace. The driver is
    // skipped above because it sets the pace for the others.
    if (f == in.followers.end() || row_follower_settled(f->second)) continue;
    const float height = bottom(n) - top(n);
    if (f->second.position != height)
      out.push_back(HandoffFollower{n.node_id, f->second.position, height});
  }
  return out;
}

}  // namespace

std::optional<Handoff> build_handoff(const HandoffInputs& in) {
  const std::optional<std::uint32_t> trailing = trailing_in(in.nodes, in.trailing_path);
  // The indices are checked before anything reads through them; a bad index or a missing trailing
  // element means no hand-off.
  if (!trailing || in.container >= in.nodes.size() || in.list >= in.nodes.size())
    return std::nullopt;
  const RetainedNode& container = in.nodes[in.container];
  const RetainedNode* was_container = old_node(in.old, container.node_id);
  const RetainedNode* was_trailing = old_node(in.old, in.nodes[*trailing].node_id);
  // Both elements must have existed in the old tree, since the growth is judged from their former
  // boxes.
  if (was_container == nullptr || was_trailing == nullptr ||
      !grew_into(*was_container, container, *was_trailing, in.nodes[*trailing]))
    return std::nullopt;
  const std::optional<std::uint32_t> driver = driver_of(in);
  if (!driver) return std::nullopt;
  return Handoff{displaced_rows(in, *trailing), growing_rows(in, *driver),
                 in.nodes[*driver].node_id, container.node_id};
}

bool step_handoff(std::optional<Handoff>& handoff, const HandoffStepCx& cx, bool* hold) {
  if (!handoff) return false;
  float remaining = 0.0f;
  float rate = 0.0f;
  // If the driver has no follower or its goal is not above zero, remaining stays 0: everything
  // lands on its final place and the hand-off ends in this call.
  if (const auto d = cx.followers.find(handoff->driver);
      d != cx.followers.end() && d->second.goal > 0.0f) {
    // A driver at 30 of 40 leaves 0.25 to go. The clamp turns an overshooting spring into 0, which
    // counts as finished.
    remaining = std::clamp(1.0f - d->second.position / d->second.goal, 0.0f, 1.0f);
    rate = d->second.velocity / d->second.goal;
  }
  for (const HandoffFollower& h : handoff->followers) {
    const auto f = cx.followers.find(h.node);
    // A follower whose goal has changed since the hand-off was made is left to its own spring.
    if (f == cx.followers.end() || f->second.goal != h.target) continue;
    // A row going from 20 to 60 stands at 50 when 0.25 remains. The velocity below is the rate of
    // change of this same formula, so the spring carries on smoothly if the hand-off lets go.
    f->second.position = h.target + (h.start - h.target) * remaining;
    f->second.velocity = (h.target - h.start) * rate;
  }
  if (hold != nullptr) *hold = true;
  for (HandoffRow& row : handoff->rows) {
    const RetainedNode* n = held_node(cx.tree, row.at, row.node);
    if (n == nullptr) continue;
    const Rect laid = scene_frame(*n, cx.tree.nodes);
    // The recorded offsets belong to the layout they were measured against. Once the element's y
    // or height has changed they no longer apply, and its frame is left alone.
    if (laid.y != row.frame.y || laid.height != row.frame.height) continue;
    cx.scene.set_frame(row.node, prop::kFrame, ValueKind::Geometry,
                       Rect{laid.x, laid.y + row.dy * remaining, laid.width,
                            laid.height + row.dh * remaining});
  }
  // The reset comes after both loops because they walk the hand-off's own vectors, and because
  // this last pass has to write the exact laid-out frames. The call still returns true.
  if (remaining == 0.0f) handoff.reset();
  return true;
}

}  // namespace tarn
