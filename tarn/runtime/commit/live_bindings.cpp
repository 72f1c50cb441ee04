#include <algorithm>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

bool has_bindings(const RetainedNode& node) {
  return node.semantics && !(*node.semantics)->live_bindings.empty();
}

}  // namespace

LiveBindingState Runtime::sync_live_bindings(double now) {
  subscribe_live_values(now);
  for (const std::shared_ptr<LiveDependent>& r : live_registrations)
    r->active.store(0);
  bool bindings = false;
  for (const RetainedNode& node : nodes) {
    // A picture published by a decode worker paints a frame under an
    // unchanged view.
    if (node.visual && (*node.visual)->image) register_live_value((*node.visual)->image->signal());
    if (!has_bindings(node)) continue;
    bindings = true;
    if (scene.slot_of(node.node_id) == kNone) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
      register_live_value(binding.cell);
  }
  std::erase_if(live_registrations,
                [](const std::shared_ptr<LiveDependent>& r) { return r->active.load() == 0; });
  const bool was_idle = live_bindings.state == 0;
  live_bindings.state = was_idle ? 0 : (bindings ? 2 : 1);
  live_bindings.has_bindings = bindings;
  return live_bindings;
}

// A cell with an appear transition remembers when this window first showed
// it.
void Runtime::subscribe_live_values(double now) {
  for (const RetainedNode& node : nodes) {
    if (!has_bindings(node)) continue;
    for (const LiveBinding& binding : (*node.semantics)->live_bindings)
      if (binding.cell.has_appear()) (void)binding.cell.first_seen(wake.target, now);
  }
}

// One registration per live value, however many nodes show it.
void Runtime::register_live_value(const LiveRect& cell) {
  const auto found = std::ranges::find_if(live_registrations,
                                          [&](const auto& r) { return r->cell_id == cell.id(); });
  if (found != live_registrations.end()) {
    (*found)->active.store(1);
    return;
  }
  live_registrations.push_back(cell.register_dependent(wake.target));
}

}  // namespace tarn
