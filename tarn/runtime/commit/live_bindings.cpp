#include <algorithm>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/commit/live_playback.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

bool has_bindings(const RetainedNode& node) {
  return node.semantics && !(*node.semantics)->live_bindings.empty();
}

struct Move {
  bool jump = true;
  float duration = 0.0f;
  float bounce = 0.0f;
};

// The rising spring, or the falling one for a falling value; a binding
// without springs jumps.
Move move_for(const LiveBinding& b, bool falling) {
  if (falling && b.fall_duration) return {false, *b.fall_duration, b.fall_bounce.value_or(0.0f)};
  if (b.spring_duration) return {false, *b.spring_duration, b.spring_bounce.value_or(0.0f)};
  return {};
}

void apply_value(Scene& scene, std::uint64_t id, const LiveBinding& b, const Rect& v, Move m) {
  switch (b.kind) {
    case LiveBinding::kOpacity: {
      constexpr auto kind = ValueKind::Fraction;
      const float target = std::clamp(v.x, 0.0f, 1.0f);
      if (m.jump) {
        scene.set_scalar(id, prop::kOpacity, kind, target);
      } else {
        scene.animate_scalar(id, prop::kOpacity, kind, target, m.duration, m.bounce);
      }
      break;
    }
    case LiveBinding::kFill: {
      const Color c{v.x, v.y, v.width, v.height};
      if (m.jump) {
        scene.set_color(id, kFillColorChannel, ValueKind::Color, c);
      } else {
        scene.animate_color(id, kFillColorChannel, ValueKind::Color, c, m.duration, m.bounce);
      }
      break;
    }
    case LiveBinding::kFrame: {
      LayoutMotion motion;
      if (!m.jump) {
        motion.horizontal = MotionRequest::spring(m.duration, m.bounce);
        motion.vertical = motion.horizontal;
      }
      scene.layout_pass(id, v, motion);
      break;
    }
    default:
      break;
  }
}

float current_of(const Scene& scene, std::uint64_t id, const LiveBinding& b) {
  if (b.kind != LiveBinding::kOpacity) return 0.0f;
  const auto v = scene.value(id, prop::kOpacity);
  return v ? (*v)[0] : 1.0f;
}

// One binding's step: what the cell says since the last sample, then a
// held value's fall when its time came.
bool play(Scene& scene, std::uint64_t id, const LiveBinding& b,
          const std::shared_ptr<WakeTarget>& observer, double now) {
  LivePlayback& p = *b.playback;
  const SampleResult r = sample_live_rect(p.sample, observer, now);
  switch (r.kind) {
    case SampleKind::Set:
      p.fall_at.reset();
      apply_value(scene, id, b, r.first, Move{});
      break;
    case SampleKind::Plain:
      p.fall_at.reset();
      apply_value(scene, id, b, r.first, move_for(b, r.first.x < current_of(scene, id, b)));
      break;
    case SampleKind::Animated:
      apply_value(scene, id, b, r.first, move_for(b, false));
      p.fall_at = now + std::max(r.duration, 0.0001);
      p.rest = r.second.x;
      break;
    case SampleKind::Unchanged:
      break;
  }
  if (p.fall_at && now >= *p.fall_at) {
    p.fall_at.reset();
    apply_value(scene, id, b, Rect{p.rest, 0, 0, 0}, move_for(b, true));
  }
  return p.fall_at.has_value();
}

}  // namespace

bool play_live_bindings(Runtime& rt, double now) {
  bool holding = false;
  for (const RetainedNode& node : rt.tree.nodes) {
    if (!has_bindings(node) || rt.motion.scene.slot_of(node.node_id) == kNone) continue;
    for (const LiveBinding& b : (*node.semantics)->live_bindings) {
      if (b.playback) holding = play(rt.motion.scene, node.node_id, b, rt.wake.slot.target, now) || holding;
    }
  }
  return holding;
}

LiveBindingState Runtime::sync_live_bindings(double now) {
  subscribe_live_values(now);
  for (const std::shared_ptr<LiveDependent>& r : wake.live_registrations)
    r->active.store(0);
  bool bindings = false;
  for (const RetainedNode& node : tree.nodes) {
    // A picture published by a decode worker paints a frame under an
    // unchanged view.
    if (node.visual && (*node.visual)->image) register_live_value((*node.visual)->image->signal());
    if (!has_bindings(node)) continue;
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
    if (!has_bindings(node)) continue;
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
