// The window's registrations with the live values its nodes show.
#include <algorithm>
#include <memory>

#include "tarn/runtime/commit/live_playback.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

LiveBindingState Runtime::sync_live_bindings(double now) {
  subscribe_live_values(now);
  for (const std::shared_ptr<LiveDependent>& r : wake.live_registrations)
    r->active.store(0);
  bool bindings = false;
  for (const RetainedNode& node : tree.nodes) {
    // A picture published by a decode worker paints a frame under an
    // unchanged view.
    if (node.visual && (*node.visual)->image) register_live_value((*node.visual)->image->signal());
    if (!has_live_bindings(node)) continue;
    bindings = true;
    if (motion.scene.slot_of(node.node_id) == kNone) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
      register_live_value(binding.cell);
  }
  std::erase_if(wake.live_registrations,
                [](const std::shared_ptr<LiveDependent>& r) { return r->active.load() == 0; });
  const bool was_idle = wake.live_bindings.state == 0;
  wake.live_bindings.state = was_idle ? 0 : (bindings ? 2 : 1);
  wake.live_bindings.has_bindings = bindings;
  return wake.live_bindings;
}

// A cell with an appear transition remembers when this window first showed
// it.
void Runtime::subscribe_live_values(double now) {
  for (const RetainedNode& node : tree.nodes) {
    if (!has_live_bindings(node)) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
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
