/*
 * Turns the touch machine's effects into offsets, maxima and motions for drags, flings and the
 * coast after them. capture_frame steps the machine for one axis, and apply_capture_effects looks
 * up each effect's scroll state and carries it out. Vertical speed lives in the phase's Momentum
 * and sideways speed in a ScrollFling; coast reads it there, advances it and stores it back for
 * the next frame. Coast then tells the machine whether it is still live and applies the effects
 * that come of it, so the two functions call each other.
 */
#include "tarn/runtime/scroll/capture_effects.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/interaction/touch_arbiter.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

constexpr float kFlingLimit = 8000.0f;  // points per second
constexpr double kCoastDecay = 2.002;   // per second
constexpr double kSpringRate = 14.0;    // critically damped, per second
constexpr double kSettleDistance = 0.1;
constexpr double kSettleSpeed = 1.0;
constexpr double kBandCoefficient = 0.55;
constexpr double kBandLimit = 300.0;  // points past an end

// Bit 0 of the flag picks the horizontal axis.
bool horizontal(const TouchAction& e) {
  return (e.flag & 1) != 0;
}

double& offset_of(ScrollState& s, bool across) {
  return across ? s.x : s.y;
}
double& maximum_of(ScrollState& s, bool across) {
  return across ? s.x_max : s.y_max;
}

// The sideways motion takes a velocity as momentum; none ends a running
// momentum and leaves the other motions alone.
void set_x_velocity(ScrollState& s, float v) {
  if (v != 0.0f) {
    s.x_motion = ScrollFling{v};
  } else if (std::holds_alternative<ScrollFling>(s.x_motion)) {
    s.x_motion = ScrollIdle{};
  }
}

float axis_velocity(const ScrollState& s, bool across) {
  if (across) {
    const auto* fling = std::get_if<ScrollFling>(&s.x_motion);
    return fling ? fling->velocity : 0.0f;
  }
  const auto* m = std::get_if<ScrollPhase::Momentum>(&s.phase.motion);
  return m ? m->velocity : 0.0f;
}

void fling(ScrollState& s, const TouchAction& e) {
  // A lift at 12000 is cut to 8000, which vertically is stored as a momentum of -8000.
  const float v = std::clamp(e.amount, -kFlingLimit, kFlingLimit);
  // The content moves against the finger, unless the axis is mirrored.
  if (horizontal(e)) {
    set_x_velocity(s, s.x_reversed ? v : -v);
  } else {
    s.phase.motion = ScrollPhase::Momentum{-v};
  }
}

// Past an end the content follows the finger at a falling rate and never
// more than the band's limit past it.
double banded(double raw, double maximum) {
  const double clamped = std::min(std::max(maximum, 0.0), std::max(0.0, raw));
  const double over = raw - clamped;
  // With a maximum of 100, a raw offset of 200 lands near 146.5: 55 / (1 + 55 / 300) is about
  // 46.5. However far the finger goes, the excess stays under 300.
  return clamped + kBandCoefficient * over / (1.0 + kBandCoefficient * std::abs(over) / kBandLimit);
}

void drag_to(const CaptureCx& cx, ScrollState& s, const TouchAction& e) {
  const bool across = horizontal(e);
  const double d = static_cast<double>(e.amount);
  // The offset is computed afresh from the effect's value and amount, not added to the stored one:
  // value 100 and amount 30 give 70 on the vertical axis.
  const double raw = across && s.x_reversed ? e.value + d : e.value - d;
  offset_of(s, across) = banded(raw, maximum_of(s, across));
  if (!across) s.phase.motion = ScrollPhase::Idle{};
  scroll_phase_step(s.phase, phase_event::Moved{});
  press_yield_to_capture(cx.pointer, cx.nodes, e.node_id);
}

struct Coasted {
  double x = 0.0;
  double v = 0.0;
};

// One step inside the content decays the velocity; past an end the exact
// critically damped spring carries the offset back to it.
Coasted coast_step(double x, double v, double maximum, double dt) {
  const double c = std::min(maximum, std::max(0.0, x));
  // Exact equality with the clamped value means the offset lies within the content. The decay is
  // integrated in closed form, so frame length hardly matters: 1000 points per second over 1/60 s
  // moves about 16.4 points and leaves about 967.
  if (x == c) {
    const double e = static_cast<double>(static_cast<float>(std::exp(-kCoastDecay * dt)));
    return {x + (1.0 - e) * v / kCoastDecay, v * e};
  }
  const double d = x - c;
  const double k = kSpringRate;
  const double e = std::exp(-k * dt);
  Coasted out{c + (d + (v + k * d) * dt) * e, (v - k * (v + k * d) * dt) * e};
  // Both limits must hold, or an offset crossing the end at speed would be taken for rest. The
  // speed becomes exactly zero, which coast tests for.
  if (std::abs(out.x - c) < kSettleDistance && std::abs(out.v) < kSettleSpeed) out = {c, 0.0};
  return out;
}

bool coast(const CaptureCx& cx, ScrollState& s, const TouchAction& e) {
  const bool across = horizontal(e);
  double& maximum = maximum_of(s, across);
  // The new maximum is stored before the step, which clamps against it.
  maximum = std::max(e.value, 0.0);
  const double v = static_cast<double>(axis_velocity(s, across));
  scroll_phase_step(s.phase, phase_event::SetScrolling{std::abs(v) > kSettleSpeed});
  double& x = offset_of(s, across);
  const Coasted next = coast_step(x, v, maximum, static_cast<double>(e.amount));
  x = next.x;
  // Within the content a slow speed ends the coast; past an end it stays live however slow, so the
  // spring back is not cut short.
  const bool live = std::abs(next.v) > kSettleSpeed || x < 0.0 || x > maximum;
  const float velocity = static_cast<float>(next.v);
  if (across) {
    set_x_velocity(s, velocity);
  } else if (velocity == 0.0f) {
    scroll_phase_step(s.phase, phase_event::Halt{});
  } else {
    s.phase.motion = ScrollPhase::Momentum{velocity};
  }
  (void)apply_capture_effects(cx, cx.machine.step(TouchCapture{live}));
  return live;
}

}  // namespace

std::optional<bool> apply_capture_effects(const CaptureCx& cx,
                                          const std::vector<TouchAction>& effects) {
  // When several effects answer, the last one stands.
  std::optional<bool> answer;
  for (const TouchAction& e : effects) {
    ScrollState* s = cx.states.find(e.node_id);
    if (s == nullptr) continue;
    switch (e.kind) {
      case CaptureEffect::StopVertical:
        scroll_phase_step(s->phase, phase_event::Halt{});
        break;
      case CaptureEffect::StopHorizontal:
        // A sideways spring keeps running.
        if (std::holds_alternative<GlidePlan>(s->x_motion) ||
            std::holds_alternative<ScrollFling>(s->x_motion))
          s->x_motion = ScrollIdle{};
        break;
      case CaptureEffect::Fling:
        fling(*s, e);
        break;
      case CaptureEffect::DragTo:
        drag_to(cx, *s, e);
        break;
      case CaptureEffect::HoldBounds:
        // Only the maximum changes here; an offset beyond a shrunken end is left where it is.
        maximum_of(*s, horizontal(e)) = std::max(e.value, 0.0);
        scroll_phase_step(s->phase, phase_event::Scrolled{});
        answer = false;
        break;
      case CaptureEffect::Coast:
        answer = coast(cx, *s, e);
        break;
    }
  }
  return answer;
}

std::optional<bool> capture_frame(const CaptureCx& cx, std::uint64_t node_id, double maximum,
                                  float dt, bool horizontal) {
  return apply_capture_effects(cx,
                               cx.machine.step(TouchScrolled{node_id, maximum, dt, horizontal}));
}

}  // namespace tarn
