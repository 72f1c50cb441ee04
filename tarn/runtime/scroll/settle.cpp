#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/tree/named_spans.h"

namespace tarn {

namespace {

constexpr std::uint32_t kSettlePasses = 3;
constexpr float kMinScale = 1e-4f;
constexpr double kSettleStep = 1.0 / 64.0;
constexpr float kDefaultSpring = 0.32f;

bool follows_end(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->scroll == ScrollSetting::FollowsEnd;
}

// Where a reveal puts the view's top: the target of height h at content
// position t in a view of height v at offset o.
double reveal_offset(double t, double h, double v, double o, bool centred, float margin) {
  const double free = std::max((v - h) * 0.5, 0.0);
  if (centred) return std::max(t - free, 0.0);
  const double m = std::isnan(margin) || margin > free ? free : margin;
  const double top = t - m;
  const double bottom = t + h + m;
  if (o >= top && bottom >= o + v) return o;
  if (o > top) return top;
  return bottom > o + v ? bottom - v : o;
}

// A reveal during a smooth scroll points the smooth scroll at the new
// place instead of jumping there; a spring keeps no more speed than it
// needs to arrive.
void retarget_smooth_scroll(ScrollState& state, double target, double device_scale) {
  if (auto* glide = std::get_if<GlidePlan>(&state.phase.motion)) {
    scroll_glide(*glide, target, device_scale);
    return;
  }
  auto& spring = std::get<ScrollPhase::Spring>(state.phase.motion);
  if (spring.target_kind != ScrollPhase::Spring::kToEnd &&
      std::abs(target - spring.target) < kSettleStep)
    return;
  spring.target_kind = 2;
  spring.target = target;
  const double towards = target - state.y;
  const double cap =
      std::abs(towards) * 2.0 * std::numbers::pi / state.spring_duration.value_or(kDefaultSpring);
  if (spring.velocity * towards > 0.0 && std::abs(spring.velocity) > cap) {
    spring.velocity = static_cast<float>(towards > 0.0 ? cap : -cap);
  }
}

}  // namespace

std::optional<std::uint32_t> Runtime::scroll_container_of(std::uint32_t index) const {
  return vertical_scroller_from(tree.nodes, tree.nodes[index].parent);
}

std::optional<std::uint32_t> Runtime::settle_row(std::string_view path) const {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].path == path && !node_in_exit(tree, motion, paint, i)) return i;
  return std::nullopt;
}

bool Runtime::settle_anchor(const ScrollAnchor& anchor) {
  const std::optional<std::uint32_t> row = settle_row(anchor.element_path);
  if (!row || !tree.nodes[*row].parent || *row >= paint.painted.size()) return false;
  const std::optional<std::uint32_t> container = scroll_container_of(*row);
  if (!container || tree.nodes[*container].path != anchor.container_path) return false;
  const float s = paint_scale_of(paint, *container);
  ScrollState* state = scroll.states.find(tree.nodes[*container].node_id);
  if (s <= kMinScale || !state || *container >= paint.painted.size()) return false;
  const double delta = (paint.painted[*row].rect.y - paint.painted[*container].rect.y) / s -
                       anchor.relative_position;
  if (std::abs(delta) < kSettleStep) return false;
  const double next = std::clamp(state->y + delta, 0.0, state->y_max);
  if (std::abs(next - state->y) < 1e-5) return false;
  state->y = next;
  if (!state->phase.smooth()) {
    apply_pin_rule(state->phase, delta >= 0.0 && follows_end(tree.nodes[*container]), next,
                   state->y_max);
  }
  return true;
}

bool Runtime::settle_reveal(const scroll::RevealRequest& reveal) {
  const std::optional<RevealBox> target = reveal_box(reveal);
  if (!target) return false;
  const std::optional<std::uint32_t> container = scroll_container_of(target->node);
  if (!container || tree.nodes[*container].path != reveal.container_path) return false;
  const float s = paint_scale_of(paint, *container);
  ScrollState* state = scroll.states.find(tree.nodes[*container].node_id);
  if (s <= kMinScale || !state || *container >= paint.painted.size()) return false;
  const StickyCover stuck = sticky_cover(*this, reveal.container_path, reveal.target_path);
  if (!stuck.needed) return false;
  const auto cover = static_cast<float>(stuck.cover);
  const Rect& c = paint.painted[*container].rect;
  const double o = state->y;
  const double top = (target->top - c.y) / s - cover / s + o;
  const double height = target->height / s + cover / s;
  const auto& semantics = **tree.nodes[*container].semantics;
  double next =
      reveal_offset(top, height, c.height / s, o, reveal.mode != 0, semantics.reveal_margin);
  next = std::clamp(next, 0.0, state->y_max);
  if (state->phase.smooth()) {
    retarget_smooth_scroll(*state, next, s * metrics.scale_factor);
    return false;
  }
  if (std::abs(next - o) < kSettleStep) return false;
  state->y = next;
  apply_pin_rule(state->phase, follows_end(tree.nodes[*container]), next, state->y_max);
  return true;
}

std::optional<Runtime::RevealBox> Runtime::reveal_box(const scroll::RevealRequest& reveal) const {
  const std::optional<std::uint32_t> i = find_node_by_name(*this, reveal.scope, reveal.target_path);
  if (i && *i < paint.painted.size())
    return RevealBox{*i, paint.painted[*i].rect.y, paint.painted[*i].rect.height};
  const std::optional<NamedSpanBox> span = tarn::named_span_box(
      tree, metrics.scale_factor, commit.generation, reveal.target_path, reveal.scope);
  if (!span || node_in_exit(tree, motion, paint, span->node) || span->node >= paint.painted.size())
    return std::nullopt;
  const float k = paint_scale_of(paint, span->node);
  const float laid_top = tree.nodes[span->node].laid_rect[1];
  return RevealBox{span->node, (span->box[1] - laid_top) * k + paint.painted[span->node].rect.y,
                   std::max(span->box[3] - span->box[1], 0.0f) * k};
}

void Runtime::keep_settled_requests() {
  std::vector<ScrollAnchor> anchors = scroll.requests.take_anchors();
  std::vector<scroll::RevealRequest> reveals = scroll.requests.take_reveals();
  std::erase_if(reveals, [this](const scroll::RevealRequest& r) {
    return scroll_state_at(r.container_path) == nullptr;
  });
  scroll.requests.restore(std::move(anchors), std::move(reveals));
}

std::uint32_t Runtime::settle_scroll(const std::function<void()>& paint_again) {
  std::uint32_t passes = 0;
  while (passes < kSettlePasses) {
    bool moved = false;
    for (const ScrollAnchor& anchor : scroll.requests.anchors())
      moved |= settle_anchor(anchor);
    for (const scroll::RevealRequest& reveal : scroll.requests.reveals())
      moved |= settle_reveal(reveal);
    if (!moved) break;
    ++passes;
    paint_again();
  }
  if (!scroll.requests.empty()) keep_settled_requests();
  return passes;
}

}  // namespace tarn
