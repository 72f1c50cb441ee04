#include "tarn/runtime/layout_read/layout_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// The channels whose tracks keep an element from being at rest: frame,
// offset, scale, rotation, presence, travel, press scale and typed scale.
constexpr std::array<PropId, 8> kPlacementChannels = {1, 2, 3, 4, 10, 11, 79, 89};

// Drops the queued events of kind `E` for the path, so the newest report
// replaces an older one still waiting.
template <class E>
void drop_queued(std::vector<QueuedInput>& queue, const std::string& path) {
  std::erase_if(queue, [&](const QueuedInput& q) {
    const E* e = std::get_if<E>(&q.event);
    return e && e->path == path;
  });
}

bool follower_at_rest(const SpringFollower& f) {
  return f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity)) && f.slack <= 0.01f;
}

bool scroll_at_rest(const ScrollState& s) {
  return !(s.fling_speed > 0.0f) && !s.phase.smooth();
}

}  // namespace

bool Runtime::report_layout_changes(bool quiet, bool screen) {
  const Point origin = screen ? metrics.window_position : Point{};
  const float s = screen ? metrics.scale_factor : 1.0f;
  auto& memory = screen ? layout_read.layout_events.screen : layout_read.layout_events.layout;
  auto old = std::exchange(memory, {});
  memory.reserve(old.size());
  bool queued = false;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    const Handlers& slots = node.handler_slots();
    if (!(screen ? bool(slots.on_screen_layout_tx) : bool(slots.on_layout_tx)) || node_in_exit(i))
      continue;
    const Rect r = node_rect(i, true);
    const Rect reported{origin.x + s * r.x, origin.y + s * r.y, s * r.width, s * r.height};
    if (!quiet) {
      // Small drifts add up until they pass half a point from the last report.
      if (const auto last = old.find(node.node_id);
          last != old.end() && within_half(last->second, reported)) {
        memory.emplace(node.node_id, last->second);
        continue;
      }
      if (screen) {
        drop_queued<input::ScreenLayout>(input.input_queue, node.path);
        queue_input_event(input.input_queue, input::ScreenLayout{node.path, reported});
      } else {
        queue_input_event(input.input_queue, input::LayoutTransform{node.path, reported});
      }
      queued = true;
    }
    memory.emplace(node.node_id, reported);
  }
  return queued;
}

bool Runtime::drawn_at_rest(std::uint32_t index) const {
  for (std::optional<std::size_t> at = index; at;) {
    const RetainedNode& node = tree.nodes[*at];
    const std::uint32_t slot = motion.scene.slot_of(node.node_id);
    if (slot != kNone && std::ranges::any_of(kPlacementChannels, [&](PropId channel) {
          return motion.scene.has_track(slot, channel);
        }))
      return false;
    if (const auto growth = motion.growth_followers.find(node.node_id);
        growth != motion.growth_followers.end() && !follower_at_rest(growth->second))
      return false;
    if (const ScrollState* state = scroll.states.find(node.node_id);
        state && !scroll_at_rest(*state))
      return false;
    if (const std::optional<std::size_t> target = anchor_target(tree.nodes, *at)) {
      at = target;
    } else {
      at = node.parent;
    }
  }
  return true;
}

Rect Runtime::drawn_signature(std::uint32_t index) const {
  float s = 1.0f;
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent)
    s *= tree.nodes[*at].scale;
  const auto [x0, y0, x1, y1] = tree.nodes[index].laid_rect;
  return Rect{s * x0, s * y0, s * (x1 - x0), s * (y1 - y0)};
}

bool Runtime::report_drawn_layouts() {
  if (!layout_read.layout_observer && layout_read.layout_events.drawn.empty()) return false;
  auto old = std::exchange(layout_read.layout_events.drawn, {});
  auto& memory = layout_read.layout_events.drawn;
  memory.reserve(old.size());
  bool queued = false;
  const auto queue_drawn = [&](const RetainedNode& node, const Rect& painted, bool moved_only) {
    drop_queued<input::DrawnLayoutTransform>(input.input_queue, node.path);
    queue_input_event(input.input_queue,
                      input::DrawnLayoutTransform{node.path, painted, moved_only});
    queued = true;
  };
  for (std::uint32_t i = 0; i < tree.nodes.size() && i < paint.painted.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.handler_slots().on_drawn_layout_tx || node_in_exit(i)) continue;
    const auto last = old.find(node.node_id);
    if (!drawn_at_rest(i)) {
      if (last != old.end()) memory.emplace(node.node_id, last->second);
      continue;
    }
    const DrawnLayout now{paint.painted[i].rect, drawn_signature(i)};
    if (last == old.end()) {
      if (!frame_state.read_silence) queue_drawn(node, now.painted, false);
    } else if (within_half(now.painted, last->second.painted)) {
      memory.emplace(node.node_id, last->second);
      continue;
    } else if (within_half(now.signature, last->second.signature)) {
      queue_drawn(node, now.painted, true);
    } else if (!frame_state.read_silence) {
      queue_drawn(node, now.painted, false);
    }
    memory.emplace(node.node_id, now);
  }
  return queued;
}

bool Runtime::report_visibility() {
  if (!layout_read.layout_observer && layout_read.layout_events.visible.empty()) return false;
  const float top = layout_read.viewport_band
                        ? layout_read.viewport_band->top - layout_read.viewport_band->offset
                        : 0.0f;
  const float band_height = layout_read.viewport_band && layout_read.viewport_band->height > 0.0f
                                ? layout_read.viewport_band->height
                                : metrics.logical_height;
  const float width = metrics.logical_width;
  auto old = std::exchange(layout_read.layout_events.visible, {});
  layout_read.layout_events.visible.reserve(old.size());
  bool queued = false;
  for (std::uint32_t i = 0; i < tree.nodes.size() && i < paint.painted.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.handler_slots().on_visible || node_in_exit(i)) continue;
    const Rect& r = paint.painted[i].rect;
    const float y = r.y - top;
    // fmin and fmax pass over a NaN operand.
    const float seen_x = std::fmin(width, r.x + r.width) - std::fmax(0.0f, r.x);
    const float seen_y = std::fmin(band_height, y + r.height) - std::fmax(0.0f, y);
    const bool visible =
        seen_x > 0.0f && seen_y > 0.0f &&
        seen_x * seen_y >= 0.5f * std::min(width * band_height, r.width * r.height);
    layout_read.layout_events.visible.emplace(node.node_id, visible);
    const auto last = old.find(node.node_id);
    if (last != old.end() ? last->second == visible : !visible) continue;
    drop_queued<input::Visible>(input.input_queue, node.path);
    queue_input_event(input.input_queue, input::Visible{node.path, visible});
    queued = true;
  }
  return queued;
}

}  // namespace tarn
