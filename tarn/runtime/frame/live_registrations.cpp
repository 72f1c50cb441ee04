// The window's registrations with the live values its nodes show.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarn/runtime/commit/live_latch.h"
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

LiveLatchState Runtime::sync_live_bindings(double now) {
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
  std::uint32_t count = 0;
  for (const std::uint32_t i : bound) {
    const RetainedNode& node = tree.nodes[i];
    if (motion.scene.slot_of(node.node_id) == kNone) continue;
    count += live_binding_count(node);
    if (has_live_text(node)) register_live_value((*(*node.text)->extras)->live_text->version());
    if (!node.semantics) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
      register_live_value(binding.cell);
  }
  std::erase_if(wake.live_registrations,
                [](const std::shared_ptr<LiveDependent>& r) { return r->active.load() == 0; });
  // The commit put the view's declared values in the nodes: the next frame
  // latches what the sources say over them.
  LiveLatchState& latch = wake.live_latch;
  latch.binding_count = count;
  latch.phase = count == 0 ? LivePhase::Off : LivePhase::Changed;
  latch.pending = count != 0;
  return latch;
}

bool Runtime::take_live_changes() {
  bool changed = false;
  for (const std::shared_ptr<LiveDependent>& r : wake.live_registrations)
    changed = r->changed.exchange(0) != 0 || changed;
  return changed;
}

// A cell with an appear transition remembers when this window first showed
// it.
void Runtime::subscribe_live_values(double now) {
  std::vector<std::uint32_t> walked;
  for (const std::uint32_t i : bound_nodes(tree, walked)) {
    if (!tree.nodes[i].semantics) continue;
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
