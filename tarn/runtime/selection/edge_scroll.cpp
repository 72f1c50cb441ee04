/*
 * A state machine that turns drag requests and frame ticks into scroll steps. A request arms the
 * session, a due tick produces one scroll and waits in Stepped, and the caller's report that the
 * step was applied arms the next tick or blocks at the end. While blocked, rechecks watch for new
 * room. Serial numbers tie each tick to its arming, so late ticks have no effect.
 */
#include "tarn/runtime/selection/edge_scroll.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

using EdgeEffects = std::vector<EdgeScrollEffect>;

// The longest time one step takes into account, so that a late frame does
// not throw the content far.
constexpr double kLongestStep = 0.05;
// Room this small left after a step ends the step at the end.
constexpr double kEndRoom = 0.001;
// An offset that moved this little between steps did not move.
constexpr double kUnmoved = 1e-9;

bool usable(const EdgeScrollRequest& r) {
  return r.found && r.speed != 0.0f && r.room > 0.0;
}

// A container was found but has no room left in the drag's direction.
bool at_end(const EdgeScrollRequest& r) {
  // Room is not tested here: callers ask only once the request has proved unusable for this
  // container.
  return r.found && r.speed != 0.0f;
}

// A blocked session can start again from a recheck; an idle one needs a new request.
void stop(EdgeScrollSession& s, const EdgeScrollRequest& r, bool blocked) {
  if (blocked)
    s.phase = edge_scroll::Blocked{r.node_id, r.maximum};
  else
    s.phase = edge_scroll::Idle{r.node_id, r.maximum};
}

EdgeEffects arm(EdgeScrollSession& s, const EdgeScrollRequest& r) {
  // A fresh serial makes ticks of earlier armings stale.
  ++s.serial;
  s.phase = edge_scroll::Armed{s.serial, r.node_id, r.now, r.now, false, 0.0};
  return {edge_scroll::WakeAt{r.now}};
}

struct Stepper {
  EdgeScrollSession& s;

  EdgeEffects operator()(const edge_scroll::Request& e) const {
    const EdgeScrollRequest& r = e.request;
    if (!usable(r)) {
      stop(s, r, at_end(r));
      return {};
    }
    // Pointer moves over the same container must not restart the clock of the step already
    // pending.
    if (const auto* armed = std::get_if<edge_scroll::Armed>(&s.phase))
      if (armed->node_id == r.node_id) return {};
    return arm(s, r);
  }

  EdgeEffects operator()(const edge_scroll::Tick& e) const {
    const auto* armed = std::get_if<edge_scroll::Armed>(&s.phase);
    const EdgeScrollRequest& r = e.request;
    if (armed == nullptr || e.tick_id != armed->tick_id || !(r.now >= armed->due)) return {};
    if (!usable(r) || r.node_id != armed->node_id) {
      stop(s, r, r.node_id == armed->node_id && at_end(r));
      return {};
    }
    // The last step asked for movement but the offset stayed, so the container cannot go further.
    // A step of zero length does not count, as `moved` is then false.
    if (armed->moved && std::abs(r.offset - armed->last_offset) <= kUnmoved) {
      s.phase = edge_scroll::Blocked{armed->node_id, r.maximum};
      return {};
    }
    // At 600 points a second a frame 0.2 s late moves 30 points, not 120; a clock running
    // backwards moves none.
    const double dt = std::min(std::max(r.now - armed->t0, 0.0), kLongestStep);
    double delta = dt * static_cast<double>(r.speed);
    // `armed` points into the phase, so what is needed from it is copied before the phase is
    // replaced.
    edge_scroll::Stepped step{armed->node_id, r.now, r.maximum, false, 0, false, r.offset};
    // With 30.0005 points of room a step of 30 would leave a sliver, so it takes the whole room
    // and no tick follows.
    if (r.room - std::abs(delta) <= kEndRoom) {
      delta = std::copysign(r.room, static_cast<double>(r.speed));
    } else {
      step.more = true;
      step.next_tick_id = ++s.serial;
    }
    step.moved = delta != 0.0;
    const std::uint64_t node = step.node_id;
    const bool more = step.more;
    s.phase = step;
    EdgeEffects out{edge_scroll::ScrollBy{node, delta}};
    if (more) out.emplace_back(edge_scroll::WakeAt{r.now});
    return out;
  }

  EdgeEffects operator()(const edge_scroll::StepApplied&) const {
    const auto* step = std::get_if<edge_scroll::Stepped>(&s.phase);
    if (step == nullptr) return {};
    if (step->more) {
      // Time counts on from the step itself, so the time taken to apply it is part of the next
      // one.
      s.phase = edge_scroll::Armed{step->next_tick_id, step->node_id, step->step_time,
                                   step->step_time,    step->moved,   step->offset};
    } else {
      s.phase = edge_scroll::Blocked{step->node_id, step->maximum};
    }
    // The selection is extended only now, when the content lies at its new offset.
    return {edge_scroll::ExtendSelection{}};
  }

  EdgeEffects operator()(const edge_scroll::Recheck& e) const {
    auto* blocked = std::get_if<edge_scroll::Blocked>(&s.phase);
    if (blocked == nullptr) return {};
    const EdgeScrollRequest& r = e.request;
    // Another container, shrunken content or a drag no longer pulling ends the wait.
    if (!r.found || r.node_id != blocked->node_id || r.maximum < blocked->maximum ||
        r.speed == 0.0f) {
      s.phase = edge_scroll::Idle{r.node_id, r.maximum};
      return {};
    }
    if (r.room > 0.0) return arm(s, r);
    // Content grew on the far side, as when dragging up at offset 0 while the maximum rises from
    // 400 to 500.
    if (r.maximum > blocked->maximum) {
      blocked->maximum = r.maximum;
      return {edge_scroll::ExtendSelection{}};
    }
    return {};
  }

  EdgeEffects operator()(const edge_scroll::Reset&) const {
    // The serial is kept, so ticks from before the reset cannot match a later arming.
    s.phase = edge_scroll::Idle{};
    return {};
  }
};

}  // namespace

std::vector<EdgeScrollEffect> edge_scroll_step(EdgeScrollSession& session,
                                               const EdgeScrollEvent& event) {
  return std::visit(Stepper{session}, event);
}

}  // namespace tarn
