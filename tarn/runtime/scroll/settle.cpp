#include "tarn/runtime/scroll/settle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/painted_record.h"
#include "tarn/runtime/tree/retained_tree.h"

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

// Where a reveal's target is painted: the first node that answers to its
// path, else the box around the rich-text spans it names.
struct RevealBox {
  std::uint32_t node = 0;
  float top = 0.0f;
  float height = 0.0f;
};

float scale_of(const ScrollCx& cx, std::uint32_t index) {
  return paint_scale_of(cx.paint_scales, index);
}

// The least move a reveal settles by, in the container's content units.
// Painted boxes lie on whole device pixels, so a place measured from them
// is off by less than one either way: following a smaller move would
// follow the rounding, and the view would step half a pixel back and
// forth from frame to frame, each window showing whichever offset its last
// frame left.
double reveal_settle_step(const ScrollCx& cx, float s) {
  const double device = static_cast<double>(s) * static_cast<double>(cx.metrics.scale_factor);
  return device > 0.0 ? std::max(kSettleStep, 1.0 / device) : kSettleStep;
}

std::optional<std::uint32_t> scroll_container_of(const ScrollCx& cx, std::uint32_t index) {
  return vertical_scroller_from(cx.tree.nodes, cx.tree.nodes[index].parent);
}

std::optional<std::uint32_t> settle_row(const ScrollCx& cx, std::string_view path) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path && !cx.in_exit(i)) return i;
  return std::nullopt;
}

bool settle_anchor(const ScrollCx& cx, const ScrollAnchor& anchor) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  const std::vector<PaintedRecord>& painted = cx.painted;
  // An anchor taken through a stuck header measures the header.
  const std::optional<std::uint32_t> row =
      settle_row(cx, anchor.header_path.value_or(anchor.element_path));
  if (!row || !nodes[*row].parent || *row >= painted.size()) return false;
  const std::optional<std::uint32_t> container = scroll_container_of(cx, *row);
  if (!container || nodes[*container].path != anchor.container_path) return false;
  const float s = scale_of(cx, *container);
  ScrollState* state = cx.scroll.states.find(nodes[*container].node_id);
  if (s <= kMinScale || !state || *container >= painted.size()) return false;
  const double delta =
      (painted[*row].rect.y - painted[*container].rect.y) / s - anchor.relative_position;
  if (std::abs(delta) < kSettleStep) return false;
  const double next = std::clamp(state->y + delta, 0.0, state->y_max);
  if (std::abs(next - state->y) < 1e-5) return false;
  state->y = next;
  if (!state->phase.smooth()) {
    apply_pin_rule(state->phase, delta >= 0.0 && follows_end(nodes[*container]), next,
                   state->y_max);
  }
  return true;
}

std::optional<RevealBox> reveal_box(const ScrollCx& cx, const scroll::RevealRequest& reveal) {
  const std::vector<PaintedRecord>& painted = cx.painted;
  const std::optional<std::uint32_t> i = find_node_by_name(cx, reveal.scope, reveal.target_path);
  if (i && *i < painted.size()) return RevealBox{*i, painted[*i].rect.y, painted[*i].rect.height};
  const std::optional<NamedSpanBox> span = named_span_box(cx, reveal.target_path, reveal.scope);
  if (!span || cx.in_exit(span->node) || span->node >= painted.size()) return std::nullopt;
  const float k = scale_of(cx, span->node);
  const float laid_top = cx.tree.nodes[span->node].laid_rect[1];
  return RevealBox{span->node, (span->box[1] - laid_top) * k + painted[span->node].rect.y,
                   std::max(span->box[3] - span->box[1], 0.0f) * k};
}

bool settle_reveal(const ScrollCx& cx, const scroll::RevealRequest& reveal) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  const std::optional<RevealBox> target = reveal_box(cx, reveal);
  if (!target) return false;
  const std::optional<std::uint32_t> container = scroll_container_of(cx, target->node);
  if (!container || nodes[*container].path != reveal.container_path) return false;
  const float s = scale_of(cx, *container);
  ScrollState* state = cx.scroll.states.find(nodes[*container].node_id);
  if (s <= kMinScale || !state || *container >= cx.painted.size()) return false;
  const StickyCover stuck = sticky_cover(cx, reveal.container_path, reveal.target_path);
  if (!stuck.needed) return false;
  const auto cover = static_cast<float>(stuck.cover);
  const Rect& c = cx.painted[*container].rect;
  const double o = state->y;
  const double top = (target->top - c.y) / s - cover / s + o;
  const double height = target->height / s + cover / s;
  const auto& semantics = **nodes[*container].semantics;
  double next =
      reveal_offset(top, height, c.height / s, o, reveal.mode != 0, semantics.reveal_margin);
  next = std::clamp(next, 0.0, state->y_max);
  if (state->phase.smooth()) {
    retarget_smooth_scroll(*state, next, s * cx.metrics.scale_factor);
    return false;
  }
  if (std::abs(next - o) < reveal_settle_step(cx, s)) return false;
  state->y = next;
  apply_pin_rule(state->phase, follows_end(nodes[*container]), next, state->y_max);
  return true;
}

void keep_settled_requests(const ScrollCx& cx) {
  ScrollRequestBook& requests = cx.scroll.requests;
  std::vector<ScrollAnchor> anchors = requests.take_anchors();
  std::vector<scroll::RevealRequest> reveals = requests.take_reveals();
  std::erase_if(reveals, [&cx](const scroll::RevealRequest& r) {
    return scroll_state_at(cx.tree, cx.scroll.states, r.container_path) == nullptr;
  });
  // An anchor whose element left holds nothing; its container may anchor
  // again.
  std::erase_if(anchors, [&cx](const ScrollAnchor& a) {
    return scroll_state_at(cx.tree, cx.scroll.states, a.container_path) == nullptr ||
           !settle_row(cx, a.header_path.value_or(a.element_path));
  });
  requests.restore(std::move(anchors), std::move(reveals));
}

}  // namespace

std::uint32_t settle_scroll(const ScrollCx& cx, const std::function<void()>& paint_again) {
  std::uint32_t passes = 0;
  while (passes < kSettlePasses) {
    bool moved = false;
    for (const ScrollAnchor& anchor : cx.scroll.requests.anchors())
      moved |= settle_anchor(cx, anchor);
    for (const scroll::RevealRequest& reveal : cx.scroll.requests.reveals())
      moved |= settle_reveal(cx, reveal);
    if (!moved) break;
    ++passes;
    paint_again();
  }
  if (!cx.scroll.requests.empty()) keep_settled_requests(cx);
  return passes;
}

}  // namespace tarn
