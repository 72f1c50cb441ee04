// The window's registrations with the live values its nodes show.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarn/runtime/commit/live_playback.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

namespace {

// The nodes with live bindings, from the tree's summary while it was
// gathered for these nodes.
std::span<const std::uint32_t> bound_nodes(const RetainedTree& tree,
                                           std::vector<std::uint32_t>& walked) {
  return summary_nodes(tree.summary, tree.summary.live_bound,
                       std::span<const RetainedNode>(tree.nodes), has_live_bindings, walked);
}

}  // namespace

LiveBindingState Runtime::sync_live_bindings(double now) {
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> bound = bound_nodes(tree, walked);
  subscribe_live_values(now);
  for (const std::shared_ptr<LiveDependent>& r : wake.live_registrations)
    r->active.store(0);
  // A picture published by a decode worker paints a frame under an
  // unchanged view. The summary says whether the tree shows one.
  if (tree_features(tree).has(NodeFeature::Image)) {
    for (const RetainedNode& node : tree.nodes)
      if (shows_picture(node)) register_live_value((*node.visual)->image->signal());
  }
  for (const std::uint32_t i : bound) {
    const RetainedNode& node = tree.nodes[i];
    if (motion.scene.slot_of(node.node_id) == kNone) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
      register_live_value(binding.cell);
  }
  std::erase_if(wake.live_registrations,
                [](const std::shared_ptr<LiveDependent>& r) { return r->active.load() == 0; });
  const bool bindings = !bound.empty();
  const bool was_idle = wake.live_bindings.state == 0;
  wake.live_bindings.state = was_idle ? 0 : (bindings ? 2 : 1);
  wake.live_bindings.has_bindings = bindings;
  return wake.live_bindings;
}

// A cell with an appear transition remembers when this window first showed
// it.
void Runtime::subscribe_live_values(double now) {
  std::vector<std::uint32_t> walked;
  for (const std::uint32_t i : bound_nodes(tree, walked)) {
    for (const LiveBinding& binding : (*tree.nodes[i].semantics)->live_bindings)
      if (binding.cell.has_appear()) (void)binding.cell.first_seen(wake.slot.target, now);
  }
}

// One registration per live value, however many nodes show it.
void Runtime::register_live_value(const LiveRect& cell) {
  const auto found = std::ranges::find_if(wake.live_registrations,
                                          [&](const auto& r) { return r->cell_id == cell.id(); });
  if (found != wake.live_registrations.end()) {
    (*found)->active.store(1);
    return;
  }
  wake.live_registrations.push_back(cell.register_dependent(wake.slot.target));
}

}  // namespace tarn
