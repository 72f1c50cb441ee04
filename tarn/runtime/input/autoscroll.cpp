/*
 * Runs the autoscroll as a state machine over Idle, Active and AwaitRelease, whose state and
 * serial belong to the caller. A press makes it active, and a move out of the dead zone asks for a
 * wake. From then on each accepted tick answers with a scroll and the next wake, until the pointer
 * returns, the scroll stalls or the state ends. The serial ties a tick to the latest wake, so an
 * outdated tick does nothing.
 */
#include "tarn/runtime/input/autoscroll.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

namespace ev = autoscroll_event;
using Active = anchor_autoscroll::Active;

constexpr float kDeadZone = 15.0f;
// Speed grows faster than distance: 16 points from the anchor give about 18 units a second, 100
// points about 1005.
constexpr float kSpeedPower = 2.2f;
constexpr float kSpeedFactor = 0.04f;
// The longest time one tick scrolls for, so that a late frame does not
// throw the content far.
constexpr double kLongestTick = 0.05;

// An axis without a container has speed 0 however far the pointer is, so it neither starts
// scrolling nor shows an arrow.
float speed_along(const std::optional<std::uint64_t>& container, float d) {
  return container ? autoscroll_axis_speed(d) : 0.0f;
}

struct Speeds {
  float x = 0.0f;
  float y = 0.0f;

  [[nodiscard]] bool outside() const { return x != 0.0f || y != 0.0f; }
};

Speeds speeds_of(const Active& a) {
  return {speed_along(a.horizontal, a.pointer.x - a.anchor.x),
          speed_along(a.vertical, a.pointer.y - a.anchor.y)};
}

AutoscrollOutcome consumed() {
  return AutoscrollOutcome{true, {}};
}

// One overload for each event type, picked by `std::visit`. The members are references, so the
// const operators still change the caller's state and serial.
struct Machine {
  AnchorAutoscroll& state;
  std::uint32_t& serial;

  // Starts only from Idle. Anchor and pointer begin equal, so both speeds are 0 and no wake is
  // asked for until a move.
  AutoscrollOutcome operator()(const ev::Press& e) const {
    if (!std::holds_alternative<anchor_autoscroll::Idle>(state)) return {};
    state =
        Active{e.horizontal, e.vertical, std::nullopt, e.position, e.position, e.time, true, false};
    return consumed();
  }

  AutoscrollOutcome operator()(const ev::Move& e) const {
    auto* a = std::get_if<Active>(&state);
    if (a == nullptr) return {};
    a->pointer = e.position;
    AutoscrollOutcome out;
    if (speeds_of(*a).outside()) {
      a->dragged = true;
      // Only the move that leaves the dead zone starts the chain of ticks; later ones just update
      // the pointer. Setting `last_time` here keeps the time spent at rest out of the first step.
      if (!a->moving) {
        a->moving = ++serial;
        a->last_time = e.time;
        out.effects.push(autoscroll_effect::WakeAt{e.time});
      }
    } else {
      // Ends the chain but keeps `dragged`, so coming back to the anchor does not turn a drag into
      // a click.
      a->moving.reset();
    }
    return out;
  }

  AutoscrollOutcome operator()(const ev::Tick& e) const {
    auto* a = std::get_if<Active>(&state);
    // An empty `moving` also compares unequal to a serial, so a tick after a stop is ignored.
    if (a == nullptr || a->moving != e.serial) return {};
    const Speeds s = speeds_of(*a);
    // A frame 0.2 s late scrolls for 0.05 s, and a clock that went back scrolls for 0 rather than
    // in reverse.
    const double dt = std::min(std::max(e.time - a->last_time, 0.0), kLongestTick);
    a->moving = ++serial;
    a->last_time = e.time;
    AutoscrollOutcome out;
    out.effects.push(autoscroll_effect::ScrollBy{
        a->horizontal, a->vertical, static_cast<double>(s.x) * dt, static_cast<double>(s.y) * dt});
    out.effects.push(autoscroll_effect::WakeAt{e.time});
    return out;
  }

  // The state stays Active, so the next move outside the dead zone starts the ticks again.
  AutoscrollOutcome operator()(const ev::Stalled&) const {
    if (auto* a = std::get_if<Active>(&state)) a->moving.reset();
    return {};
  }

  AutoscrollOutcome operator()(const ev::OtherPress& e) const {
    if (!std::holds_alternative<Active>(state)) return {};
    state = anchor_autoscroll::AwaitRelease{e.button};
    return consumed();
  }

  AutoscrollOutcome operator()(const ev::Release& e) const {
    if (const auto* wait = std::get_if<anchor_autoscroll::AwaitRelease>(&state)) {
      // Releases of other buttons pass through, and the wait goes on.
      if (!(wait->button == e.button)) return {};
      state = anchor_autoscroll::Idle{};
      return consumed();
    }
    auto* a = std::get_if<Active>(&state);
    if (a == nullptr || e.button.kind != PointerButton::Middle || !a->held) return {};
    // After a drag the release ends the autoscroll. After a click in place it stays active with
    // the button up, until a press, a key or a cancel.
    if (a->dragged) {
      state = anchor_autoscroll::Idle{};
    } else {
      a->held = false;
      a->dragged = false;
    }
    return consumed();
  }

  AutoscrollOutcome operator()(const ev::KeyDown&) const {
    if (!std::holds_alternative<Active>(state)) return {};
    state = anchor_autoscroll::Idle{};
    return consumed();
  }

  // This also drops a pending AwaitRelease, so the release it waited for is no longer swallowed.
  AutoscrollOutcome operator()(const ev::Cancel&) const {
    state = anchor_autoscroll::Idle{};
    return {};
  }
};

int sign_of(float v) {
  return (v > 0.0f) - (v < 0.0f);
}

}  // namespace

float autoscroll_axis_speed(float d) {
  const float m = std::abs(d);
  // Written as a negated comparison so that a NaN distance gives 0 as well.
  if (!(m > kDeadZone)) return 0.0f;
  return std::pow(m, kSpeedPower) * kSpeedFactor * (d < 0.0f ? -1.0f : 1.0f);
}

AutoscrollOutcome anchor_autoscroll_event(AnchorAutoscroll& state, std::uint32_t& serial,
                                          const AutoscrollEvent& event) {
  return std::visit(Machine{state, serial}, event);
}

AutoscrollEffects anchor_autoscroll_frame_tick(AnchorAutoscroll& state, std::uint32_t& serial,
                                               double now, bool containers_live) {
  const auto* a = std::get_if<Active>(&state);
  if (a == nullptr || !a->moving) return {};
  // This check is reached only while ticks are due; an autoscroll at rest in the dead zone is not
  // cancelled here.
  if (!containers_live) {
    (void)anchor_autoscroll_event(state, serial, ev::Cancel{});
    return {};
  }
  return anchor_autoscroll_event(state, serial, ev::Tick{now, *a->moving}).effects;
}

AutoscrollDirection autoscroll_direction(const Active& active) {
  const Speeds s = speeds_of(active);
  return {sign_of(s.x), sign_of(s.y)};
}

bool autoscroll_takes_key(AutoscrollRecord& record) {
  return anchor_autoscroll_event(record.state, record.serial, ev::KeyDown{}).consumed;
}

}  // namespace tarn
