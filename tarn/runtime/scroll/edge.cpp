/*
 * Works out the offsets and edge fades a scroll container is painted with. paint_scroll_container
 * looks up the node's scroll state, snaps both offsets to a fine grid and records what was
 * painted. The vertical one also passes through the paint snap, whose last value and direction
 * carry over between paints to keep tiny reversals from showing.
 */
#include "tarn/runtime/scroll/edge.h"

#include <cmath>

#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

constexpr float kHoldSlack = 1.0f / 64.0f;
constexpr double kBottomSlack = 0.5;

std::int8_t direction_of(float delta) {
  if (std::isnan(delta)) return 0;
  return delta < 0.0f ? -1 : 1;
}

bool holds(const ScrollState& entry) {
  const PaintSnap& snap = entry.paint_snap;
  return entry.follow_mode == ScrollState::kFollowsEnd &&
         (snap.tag == PaintSnap::Tag::Holding ||
          (snap.tag == PaintSnap::Tag::Normal && snap.follow));
}

}  // namespace

float snap_to_fine_grid(float v, float device_scale) {
  // At scale 2 the grid has 128 steps per unit, so 10.003 becomes 10.
  const float g = 64.0f * device_scale;
  return std::round(v * g) / g;
}

float paint_vertical_offset(ScrollState& entry, double y, std::optional<double> bottom,
                            float device_scale) {
  entry.at_bottom = bottom && std::abs(y - *bottom) < kBottomSlack ? 1 : 0;
  PaintSnap& snap = entry.paint_snap;
  const float v = static_cast<float>(y) + entry.y_displacement;
  const float p = snap_to_fine_grid(v, device_scale);
  const bool fresh = snap.tag == PaintSnap::Tag::None;
  const float last = fresh ? 0.0f : snap.last;
  const std::int8_t d = fresh ? direction_of(p) : direction_of(p - last);
  // While following the end, a reversal under 1/64 at device scale repaints the old value: last
  // 100 moving down the page, then 99.99 at scale 1, stays 100. The stored last value is
  // untouched, so slow drift adds up against it until it exceeds the slack.
  if (!fresh && holds(entry) && p != snap_to_fine_grid(static_cast<float>(entry.y), device_scale) &&
      d == -snap.direction && std::abs(v - last) * device_scale < kHoldSlack) {
    snap.tag = PaintSnap::Tag::Holding;
    entry.painted_y = last;
    return last;
  }
  if (p == last) {
    // An unchanged offset keeps the follow flag, so a small reversal after a pause can still be
    // held.
    snap.follow = !fresh && (snap.follow || snap.tag == PaintSnap::Tag::Holding);
  } else {
    snap.direction = d;
    snap.follow = entry.follow_mode == ScrollState::kFollowsEnd;
  }
  snap.tag = PaintSnap::Tag::Normal;
  snap.last = p;
  entry.painted_y = p;
  return p;
}

ScrollContainerPaint paint_scroll_container(Runtime& rt, const ScrollContainerNode& node) {
  ScrollContainerPaint out;
  const RetainedNode& n = rt.nodes[node.index];
  if (!n.semantics || (*n.semantics)->scroll == ScrollSetting::None) return out;
  const float s = rt.scale_factor;
  // Fades are computed before the state lookup, so a container without a state still gets them.
  out.fades = scroll_edge_fades(rt.scroll_states, n, {},
                                {node.clip.x, node.clip.y, node.clip.z, node.clip.w},
                                s * node.drawn_scale, false, 0.0);
  ScrollState* entry = rt.scroll_states.find(n.node_id);
  if (entry == nullptr) return out;
  out.shift_y = paint_vertical_offset(*entry, entry->y, entry->y_max, s);
  const double x = entry->x_reversed ? -entry->x : entry->x;
  entry->painted_x = snap_to_fine_grid(static_cast<float>(x), s);
  out.shift_x = entry->painted_x;
  return out;
}

}  // namespace tarn
