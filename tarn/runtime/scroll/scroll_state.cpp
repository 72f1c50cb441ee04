#include "tarn/runtime/scroll/scroll_state.h"

#include <algorithm>
#include <cmath>

#include "tarn-motion/easing.h"
#include "tarn-motion/spring.h"
#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

constexpr float kFlingDecay = 2.002f;
constexpr float kDefaultSpringDuration = 0.32f;

double min_or_max(double target, double max_offset) {
  return std::isnan(target) ? max_offset : std::min(max_offset, target);
}

}  // namespace

bool scroll_phase_step(ScrollPhase& phase, ScrollPhaseEvent event) {
  phase.last_event = event;
  return event == ScrollPhaseEvent::UserDriven && phase.user_driven;
}

void scroll_glide(ScrollGlide& glide, double max_offset, double device_scale) {
  glide.end =
      device_scale > 0.0 ? std::floor(max_offset * device_scale) / device_scale : max_offset;
}

bool ScrollState::step_x_motion(double max_offset, float dt, bool hold, double device_scale,
                                bool finish) {
  x_max = std::max(max_offset, 0.0);
  const bool moved = std::visit(
      [&](auto& m) -> bool {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ScrollFling>) return step_fling(m, dt);
        if constexpr (std::is_same_v<M, ScrollSpring>) return step_spring(m, dt);
        if constexpr (std::is_same_v<M, ScrollGlide>) {
          return step_glide(m, dt, hold, device_scale, finish);
        }
        return false;
      },
      x_motion);
  x = std::clamp(x, 0.0, x_max);
  return moved;
}

bool ScrollState::step_fling(ScrollFling& fling, float dt) {
  if (!(std::abs(fling.velocity) > 1.0f)) {
    x_motion = ScrollIdle{};
    return false;
  }
  const float e = std::exp(-kFlingDecay * dt);
  x += (1.0f - e) * fling.velocity / kFlingDecay;
  fling.velocity *= e;
  if (!(x > 0.0 && x < x_max)) x_motion = ScrollIdle{};
  return true;
}

bool ScrollState::step_spring(ScrollSpring& spring, float dt) {
  const double target = min_or_max(spring.target, x_max);
  const float duration = spring_duration.value_or(kDefaultSpringDuration);
  const float bounce = spring_duration ? spring_bounce : 0.0f;
  const auto [displacement, velocity] =
      spring_sample(duration, bounce, static_cast<float>(x - target), spring.velocity, 0.0f, dt);
  if (std::abs(velocity) < 4.0f && std::abs(displacement) < 0.1f) {
    x = target;
    x_motion = ScrollIdle{};
    return false;
  }
  x = target + displacement;
  spring.velocity = velocity;
  return true;
}

bool ScrollState::step_glide(ScrollGlide& glide, float dt, bool hold, double device_scale,
                             bool finish) {
  if (x != glide.last_written) {
    const double shift = x - glide.last_written;
    glide.start += shift;
    glide.end += shift;
  }
  if (x_max < glide.end) scroll_glide(glide, x_max, device_scale);
  if (finish || std::isinf(dt)) {
    glide.paused = false;
    glide.elapsed = glide.duration;
  } else if (dt != 0.0f) {
    if (!glide.paused) {
      glide.elapsed = std::min(glide.elapsed + dt, glide.duration);
    } else if (!hold) {
      glide.paused = false;
    }
  }
  double value = glide.end;
  if (glide.duration != 0.0 && glide.elapsed < glide.duration) {
    const auto& c = glide.curve;
    const float t = static_cast<float>(glide.elapsed / glide.duration);
    value =
        glide.start + (glide.end - glide.start) * cubic_bezier_ease(c[0], c[1], c[2], c[3], t)[0];
  }
  const bool snaps = device_scale > 0.0;
  if (snaps) value = std::round(value * device_scale) / device_scale;
  x = snaps && (x_max - value) * device_scale < 1.0 ? x_max : std::max(value, 0.0);
  glide.last_written = x;
  scroll_phase_step(phase, ScrollPhaseEvent::OffsetSet);
  if (glide.elapsed >= glide.duration) {
    x_motion = ScrollIdle{};
    return false;
  }
  return true;
}

void ScrollState::note_change(double frame_time) {
  ++change_count;
  changed = true;
  change_stamp = change_count;
  changed_until = frame_time + 1.0 / 30.0;
}

ScrollState* ScrollTable::find(std::uint64_t node_id) {
  auto it = states_.find(node_id);
  return it == states_.end() ? nullptr : &it->second;
}

const ScrollState* ScrollTable::find(std::uint64_t node_id) const {
  auto it = states_.find(node_id);
  return it == states_.end() ? nullptr : &it->second;
}

bool ScrollTable::all_at_rest() const {
  return std::ranges::all_of(states_, [](const auto& entry) {
    const ScrollState& s = entry.second;
    const bool phase_rests =
        s.phase.state >= 2 && s.phase.state <= 4 && !s.phase.holds[0] && !s.phase.holds[1];
    const bool x_rests = std::holds_alternative<ScrollIdle>(s.x_motion) ||
                         std::holds_alternative<ScrollFling>(s.x_motion);
    return phase_rests && x_rests;
  });
}

bool ScrollTable::anchor_allowed(const ScrollRequestBook& book,
                                 const std::vector<RetainedNode>& nodes,
                                 std::uint32_t index) const {
  const RetainedNode& node = nodes[index];
  if (book.names_container(node.path)) return false;
  const ScrollState* state = find(node.node_id);
  if (!state || state->y <= 0.5) return false;
  const ScrollPhase& p = state->phase;
  const bool free = !p.holds[0] && !p.holds[1];
  switch (p.state) {
    case 0:
    case 1:
    case 2:
      return free;
    case 4:
      return free && p.pending_amount == 0.0;
    default:
      return false;
  }
}

void apply_offset_requests(
    ScrollTable& table, const std::vector<RetainedNode>& nodes,
    const std::unordered_map<std::uint64_t, std::uint32_t, base::FxIdHash>& ids, double frame_time,
    const std::vector<OffsetRequest>& requests) {
  for (const OffsetRequest& r : requests) {
    ScrollState* state = table.find(r.node_id);
    if (!state) continue;
    bool follows = false;
    if (auto it = ids.find(r.node_id); it != ids.end() && it->second < nodes.size()) {
      const auto& semantics = nodes[it->second].semantics;
      follows = semantics && (*semantics)->scroll == ScrollSetting::FollowsEnd;
    }
    scroll_phase_step(state->phase, ScrollPhaseEvent::OffsetSet);
    double& offset = r.horizontal ? state->x : state->y;
    const double before = offset;
    if (r.horizontal) {
      offset = min_or_max(r.target, state->x_max);
    } else {
      offset = min_or_max(r.target, state->y_max);
      if (state->phase.state != ScrollPhase::kSmoothScroll) {
        const bool at_end = follows && offset >= state->y_max - 0.5;
        scroll_phase_step(state->phase,
                          at_end ? ScrollPhaseEvent::AtEnd : ScrollPhaseEvent::AwayFromEnd);
      }
    }
    if (std::abs(offset - before) > 0.001) state->note_change(frame_time);
  }
}

}  // namespace tarn
