/*
 * Gives each node a clock rate, its own factor times its parent's, and shifts loops and reveals by
 * whatever jump the change causes in the owner's time. Rates are appended in node order, so a
 * later call continues where the last one stopped.
 */
#include "tarn/runtime/motion/loop_clock.h"

#include <algorithm>

#include "tarn-motion/looping.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

float own_rate(const RetainedNode& node) {
  return node.semantics ? (*node.semantics)->aux_scale : 1.0f;
}

float parent_rate(const RetainedNode& node, std::span<const float> rates) {
  // A parent whose rate is not yet in the list counts as 1, which is why parents must come first.
  return node.parent && *node.parent < rates.size() ? rates[*node.parent] : 1.0f;
}

void shift_by_clock_jump(LoopRegistry& loops, NodeId owner, double jump) {
  if (jump == 0.0) return;
  if (auto reveal = loops.reveals.find(owner); reveal != loops.reveals.end())
    reveal_phase_step(reveal->second, reveal_command::Shift{jump});
  if (LoopState* loop = loops.find(owner)) loop->shift(jump);
}

}  // namespace

void update_clock_rates(Scene& scene, LoopRegistry& loops, std::span<const RetainedNode> nodes,
                        std::vector<float>& rates, bool scene_only) {
  MotionStore& store = scene.store();
  for (std::size_t i = rates.size(); i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    const float rate = (scene_only ? 1.0f : own_rate(node)) * parent_rate(node, rates);
    // Pushed before the skip below, so that rates stay aligned with nodes.
    rates.push_back(rate);
    if (scene_only && scene.slot_of(node.node_id) == kNone) continue;
    // Must be read before the rate changes; the difference afterwards is the jump.
    const double before = store.owner_time(node.node_id);
    store.set_owner_rate(node.node_id, rate);
    shift_by_clock_jump(loops, node.node_id, store.owner_time(node.node_id) - before);
  }
}

bool scales_clock(const RetainedNode& node) {
  return own_rate(node) != 1.0f;
}

bool declares_clock_rate(std::span<const RetainedNode> nodes) {
  return std::any_of(nodes.begin(), nodes.end(), scales_clock);
}

}  // namespace tarn
