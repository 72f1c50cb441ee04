/*
 * Samples the cells behind the tree's live bindings and passes what they say to the scene's
 * channels. play_live_bindings finds the bound nodes; for each binding play takes a sample,
 * move_for chooses jump or spring, and apply_value sets the target. A pending fall is kept in the
 * binding's LivePlayback between calls and happens only in a later call, so a true result asks for
 * another one.
 */
#include <algorithm>
#include <span>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/commit/live_playback.h"
#include "tarn/runtime/motion/channel_targets.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

struct Move {
  bool jump = true;
  float duration = 0.0f;
  float bounce = 0.0f;
};

// The rising spring, or the falling one for a falling value; a binding
// without springs jumps.
Move move_for(const LiveBinding& b, bool falling) {
  // A falling value without a fall duration of its own takes the rising spring; a missing bounce
  // counts as 0.
  if (falling && b.fall_duration) return {false, *b.fall_duration, b.fall_bounce.value_or(0.0f)};
  if (b.spring_duration) return {false, *b.spring_duration, b.spring_bounce.value_or(0.0f)};
  return {};
}

// The binding's cell names where its channel goes: at once, or with the
// spring chosen for this step.
void apply_value(Scene& scene, std::uint64_t id, const LiveBinding& b, const Rect& v, Move m) {
  ChannelSprings springs;
  if (!m.jump) springs.spring = SpringDesc{m.duration, m.bounce};
  switch (b.kind) {
    case LiveBinding::kOpacity: {
      const ChannelTarget<float> target =
          m.jump ? ChannelTarget<float>(SetTarget<float>{v.x}) : FollowTarget<float>{v.x};
      apply_opacity_target(scene, id, prop::kOpacity, springs, target);
      break;
    }
    case LiveBinding::kFill: {
      // A colour travels in the sample's rect, its four components in x, y, width and height.
      const Color c{v.x, v.y, v.width, v.height};
      const ChannelTarget<Color> target =
          m.jump ? ChannelTarget<Color>(SetTarget<Color>{c}) : FollowTarget<Color>{c};
      apply_color_target(scene, id, kFillColorChannel, springs, target);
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
  // Other kinds compare with 0, so for them only a negative x counts as falling.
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
      // With opacity at 1, a sample of 0.4 takes the falling spring; at 0.2 it takes the rising
      // one.
      apply_value(scene, id, b, r.first, move_for(b, r.first.x < current_of(scene, id, b)));
      break;
    case SampleKind::Animated:
      apply_value(scene, id, b, r.first, move_for(b, false));
      // The floor puts the fall after this step: at now = 10 with duration 0 it is due at 10.0001,
      // so the check below waits for a later call.
      p.fall_at = now + std::max(r.duration, 0.0001);
      p.rest = r.second.x;
      break;
    case SampleKind::Unchanged:
      break;
  }
  // Reached after an Unchanged sample too, which is how a held value falls with nothing new in its
  // cell.
  if (p.fall_at && now >= *p.fall_at) {
    p.fall_at.reset();
    apply_value(scene, id, b, Rect{p.rest, 0, 0, 0}, move_for(b, true));
  }
  return p.fall_at.has_value();
}

}  // namespace

bool has_live_bindings(const RetainedNode& node) {
  return node.semantics && !(*node.semantics)->live_bindings.empty();
}

bool shows_picture(const RetainedNode& node) {
  return node.visual && (*node.visual)->image;
}

bool play_live_bindings(const RetainedTree& tree, Scene& scene,
                        const std::shared_ptr<WakeTarget>& observer, double now) {
  bool holding = false;
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> bound =
      summary_nodes(tree.summary, tree.summary.live_bound,
                    std::span<const RetainedNode>(tree.nodes), has_live_bindings, walked);
  for (const std::uint32_t i : bound) {
    const RetainedNode& node = tree.nodes[i];
    if (scene.slot_of(node.node_id) == kNone) continue;
    for (const LiveBinding& b : (*node.semantics)->live_bindings) {
      // play stands left of the `||` so that one binding already holding doesn't keep the later
      // ones from being sampled.
      if (b.playback) holding = play(scene, node.node_id, b, observer, now) || holding;
    }
  }
  return holding;
}

}  // namespace tarn
