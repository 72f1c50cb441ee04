#include "tarn/runtime/commit/live_latch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/motion/channel_targets.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

struct Move {
  bool jump = true;
  float duration = 0.0f;
  float bounce = 0.0f;
};

// The rising spring, or the falling one for a falling value; a binding
// without springs jumps, and so does one with the jump spring (1e-6 s
// without bounce).
Move move_for(const LiveBinding& b, bool falling) {
  Move m;
  if (falling && b.fall_duration) {
    m = {false, *b.fall_duration, b.fall_bounce.value_or(0.0f)};
  } else if (b.spring_duration) {
    m = {false, *b.spring_duration, b.spring_bounce.value_or(0.0f)};
  }
  if (!m.jump && m.duration <= 1e-6f && m.bounce == 0.0f) m.jump = true;
  return m;
}

template <class V>
ChannelTarget<V> target_of(V v, Move m) {
  if (m.jump) return SetTarget<V>{v};
  return FollowTarget<V>{v};
}

Color color_of(const Rect& v) {
  return Color{v.x, v.y, v.width, v.height};
}

// A node whose records the latch wrote is a new revision of itself, and
// the scene reports it changed: paint draws it again instead of keeping
// what it drew last frame.
void renew(Scene& scene, RetainedNode& node) {
  node.revision = commit::next_revision();
  scene.store().owner_changes().note(node.node_id);
}

// The element's records that paint reads a bound colour from take it too,
// each copied first when another tree still shares it. Answers whether a
// record changed.
bool write_record_color(RetainedNode& node, std::uint8_t kind, Color c) {
  switch (kind) {
    case LiveBinding::kTextColor:
      if (!node.text || (*node.text)->color == c) return false;
      (*node.text).make_mut().color = c;
      return true;
    case LiveBinding::kBorderColor:
      if (!node.decor || (*node.decor)->border_color == c) return false;
      (*node.decor).make_mut().border_color = c;
      return true;
    case LiveBinding::kShadowColor:
      if (!node.visual || (*node.visual)->shadows.empty() ||
          (*node.visual)->shadows.front().color == c)
        return false;
      (*node.visual).make_mut().shadows.front().color = c;
      return true;
    case LiveBinding::kGradientFirst:
    case LiveBinding::kGradientSecond: {
      const std::size_t at = kind == LiveBinding::kGradientFirst ? 0 : 1;
      if (!node.visual || !(*node.visual)->gradient || (*(*node.visual)->gradient)[at] == c)
        return false;
      (*(*node.visual).make_mut().gradient)[at] = c;
      return true;
    }
    case LiveBinding::kFill:
      if (!node.decor || (*node.decor)->fill_color == c) return false;
      (*node.decor).make_mut().fill_color = c;
      return true;
    default:
      return false;
  }
}

std::optional<std::uint16_t> color_channel(std::uint8_t kind) {
  switch (kind) {
    case LiveBinding::kFill:
      return prop_of(MotionChannel::FillColor);
    case LiveBinding::kTextColor:
      return prop_of(MotionChannel::TextColor);
    case LiveBinding::kBorderColor:
      return prop_of(MotionChannel::BorderColor);
    case LiveBinding::kShadowColor:
      return prop_of(MotionChannel::ShadowColor);
    case LiveBinding::kGradientFirst:
      return prop_of(MotionChannel::GradientColor);
    case LiveBinding::kGradientSecond:
      return prop_of(MotionChannel::GradientColor, 1);
    default:
      return std::nullopt;
  }
}

// Where a binding's value goes: the scene's channel of its kind, with the
// spring chosen for this step, and for colours the element's record first.
void apply_value(Scene& scene, RetainedNode& node, const LiveBinding& b, const Rect& v, Move m) {
  const std::uint64_t id = node.node_id;
  ChannelSprings springs;
  if (!m.jump) springs.spring = SpringDesc{m.duration, m.bounce};
  if (const std::optional<std::uint16_t> channel = color_channel(b.kind)) {
    // A changed record is a new revision of the node: paint keeps nothing
    // of it from the last frame.
    if (write_record_color(node, b.kind, color_of(v))) renew(scene, node);
    apply_color_target(scene, id, *channel, springs, target_of(color_of(v), m));
    return;
  }
  switch (b.kind) {
    case LiveBinding::kOpacity:
      apply_opacity_target(scene, id, prop::kOpacity, springs, target_of(v.x, m));
      break;
    case LiveBinding::kOffset:
      apply_pair_target(scene, id, prop::kOffset, ValueKind::Geometry, springs,
                        target_of(PairValue{v.x, v.y}, m));
      break;
    case LiveBinding::kScale:
      apply_scalar_target(scene, id, prop::kScale, ValueKind::Scale, springs, target_of(v.x, m));
      break;
    case LiveBinding::kBlur:
      apply_scalar_target(scene, id, prop::kBlur, ValueKind::Blur, springs, target_of(v.x, m));
      break;
    case LiveBinding::kTrim:
      apply_scalar_target(scene, id, prop_of(MotionChannel::Trim), ValueKind::Fraction, springs,
                          target_of(v.x, m));
      break;
    case LiveBinding::kFrame: {
      // A size that comes out negative is no size.
      const Rect frame{v.x, v.y, std::max(v.width, 0.0f), std::max(v.height, 0.0f)};
      LayoutMotion motion;
      if (!m.jump) {
        motion.horizontal = MotionRequest::spring(m.duration, m.bounce);
        motion.vertical = motion.horizontal;
      }
      scene.layout_pass(id, frame, motion);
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

struct BindingStep {
  bool changed = false;
  bool holding = false;
};

// One binding's step: what the cell says since the last sample, then a
// held value's fall when its time came. A cell with nothing new is passed.
BindingStep play(Scene& scene, RetainedNode& node, const LiveBinding& b, const LatchCx& cx) {
  LivePlayback& p = *b.playback;
  const SampleResult r = sample_live_rect(p.sample, cx.observer, cx.now);
  BindingStep out{.changed = r.kind != SampleKind::Unchanged, .holding = false};
  switch (r.kind) {
    case SampleKind::Set:
      p.fall_at.reset();
      apply_value(scene, node, b, r.first, Move{});
      break;
    case SampleKind::Plain:
      p.fall_at.reset();
      apply_value(scene, node, b, r.first,
                  move_for(b, r.first.x < current_of(scene, node.node_id, b)));
      break;
    case SampleKind::Animated:
      apply_value(scene, node, b, r.first, move_for(b, false));
      p.fall_at = cx.now + std::max(r.duration, 0.0001);
      p.rest = r.second.x;
      break;
    case SampleKind::Unchanged:
      break;
  }
  if (p.fall_at && cx.now >= *p.fall_at) {
    p.fall_at.reset();
    apply_value(scene, node, b, Rect{p.rest, 0, 0, 0}, move_for(b, true));
    out.changed = true;
  }
  out.holding = p.fall_at.has_value();
  return out;
}

// A live text that differs from what the node shows replaces it, and the
// node's text is laid out again at the width it has.
bool latch_text(std::span<RetainedNode> nodes, std::uint32_t i, const LatchCx& cx) {
  RetainedNode& node = nodes[i];
  const LiveText& source = *(*(*node.text)->extras)->live_text;
  LiveTextSample fresh;
  const std::optional<std::shared_ptr<const std::string>> now = sample_live_text(source, fresh);
  if (!now || !*now || **now == (*node.text)->text) return false;
  TextSpec& spec = (*node.text).make_mut();
  std::string old = std::exchange(spec.text, std::string(**now));
  wipe_text(old);
  spec.key_valid = 0;
  node.text_laid_at.reset();
  node.text_cut.reset();
  node.text_generation = commit::next_text_generation();
  renew(cx.scene, node);
  const std::array<std::uint32_t, 1> texts{i};
  (void)commit::lay_out_texts(cx.text, nodes, texts, cx.scale, commit::MeasuredLeaves({}));
  return true;
}

}  // namespace

bool has_live_bindings(const RetainedNode& node) {
  return (node.semantics && !(*node.semantics)->live_bindings.empty()) || has_live_text(node);
}

bool has_live_text(const RetainedNode& node) {
  return node.text && (*node.text)->extras && (*(*node.text)->extras)->live_text;
}

std::uint32_t live_binding_count(const RetainedNode& node) {
  const auto bound = node.semantics ? (*node.semantics)->live_bindings.size() : 0;
  return static_cast<std::uint32_t>(bound) + (has_live_text(node) ? 1u : 0u);
}

bool shows_picture(const RetainedNode& node) {
  return node.visual && (*node.visual)->image;
}

void wipe_text(std::string& text) {
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes[i] = '\0';
}

LatchResult latch_live_values(LiveLatchState& state, RetainedTree& tree, const LatchCx& cx,
                              bool forced) {
  const bool due = forced || state.phase == LivePhase::Changed ||
                   (state.phase != LivePhase::Resting && state.pending);
  if (state.binding_count == 0 || state.phase == LivePhase::Off || !due)
    return {.changed = false, .phase = state.phase, .holding = false};
  state.phase = LivePhase::Latching;
  LatchResult out;
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> bound =
      summary_nodes(tree.summary, tree.summary.live_bound,
                    std::span<const RetainedNode>(tree.nodes), has_live_bindings, walked);
  for (const std::uint32_t i : bound) {
    RetainedNode& node = tree.nodes[i];
    if (cx.scene.slot_of(node.node_id) == kNone) continue;
    if (has_live_text(node)) out.changed = latch_text(tree.nodes, i, cx) || out.changed;
    if (!node.semantics) continue;
    for (const LiveBinding& b : (*node.semantics)->live_bindings) {
      if (!b.playback) continue;
      const BindingStep step = play(cx.scene, node, b, cx);
      out.changed = step.changed || out.changed;
      out.holding = step.holding || out.holding;
    }
  }
  // A value still to fall needs the frames until it does.
  state.phase = out.changed || out.holding ? LivePhase::Changed : LivePhase::Resting;
  state.pending = false;
  out.phase = state.phase;
  return out;
}

}  // namespace tarn
