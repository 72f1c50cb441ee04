/*
 * Works out how soon a loop on a drawn node needs another frame: at every interval, at its next
 * step, or when it starts. note_loop_liveness filters out nodes whose loop needs no frame and
 * hands the loop's terms to note_loop_terms, which writes the answer into the shared paint state.
 * Stepped cycles also gather in the caller's SteppedCycles, which store_periodic_tick turns into
 * the periodic tick once the walk is over.
 */
#include "tarn/runtime/paint/cycle_loops.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn-motion/looping.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"

namespace tarn {
namespace {

constexpr float kFaintest = 1.0f / 255.0f;

// Only an earlier clock replaces the wake, and both times change together, so the pair describes
// one moment.
void wake_no_later(const PaintCx& px, double clock, double motion_time) {
  if (!px.paint.earliest_wake || px.paint.earliest_wake->clock > clock) {
    px.paint.earliest_wake = EarliestWake{clock, motion_time};
  }
}

void note_stepped_cycle(const PaintCx& px, const LoopTerms& loop, SteppedCycles& stepped) {
  // Rates below 1 and NaN both step once a second; a rate of 12 gives about 0.083 s.
  const float interval = std::isnan(loop.tick_rate) ? 1.0f : 1.0f / std::max(loop.tick_rate, 1.0f);
  stepped.interval = !stepped.found || std::isnan(stepped.interval)
                         ? interval
                         : std::min(stepped.interval, interval);
  stepped.found = true;
  const double wake = px.motion.clock + static_cast<double>(interval);
  wake_no_later(
      px, wake,
      px.motion.time + static_cast<double>(px.motion.time_scale) * static_cast<double>(interval));
}

}  // namespace

LoopTerms loop_terms(const LoopState& loop) {
  LoopTerms terms;
  terms.ended = loop.frozen;
  terms.start = loop.start;
  terms.strength_target = loop.envelope.goals[0];
  terms.strength_moving_kind = !loop.envelope.segments[0].settled();
  terms.strength_end = loop.envelope.segments[0].end;
  if (std::holds_alternative<Keyframes>(loop.shape)) terms.kind = LoopTermsKind::KeyframeCycle;
  if (std::holds_alternative<Sequence>(loop.shape)) {
    terms.kind = LoopTermsKind::Sequence;
    terms.duration = loop.period;
  }
  return terms;
}

void note_loop_liveness(const PaintCx& px, const LoopNode& node, SteppedCycles& stepped) {
  // The negated comparison also turns away a NaN opacity.
  if (!(node.opacity >= kFaintest) || px.paint.live_loop_state == 0 ||
      px.motion.reduced_motion != 0 || !node.in_view || px.paint.loops.loops.empty()) {
    return;
  }
  const LoopState* loop = px.paint.loops.find(node.id);
  if (loop == nullptr) return;
  const MotionStore& store = px.motion.scene.store();
  note_loop_terms(px, loop_terms(*loop), store.owner_time(node.id), store.owner_rate(node.id),
                  stepped);
}

void note_loop_terms(const PaintCx& px, const LoopTerms& loop, double owner_time, float owner_rate,
                     SteppedCycles& stepped) {
  const double t = owner_time;
  const float scale = px.motion.time_scale;
  const bool running = t >= loop.start && loop.strength_target > 0.0f;
  const bool moving = loop.strength_moving_kind && t < loop.strength_end;
  const bool clocks_run = scale > 0.0f && owner_rate > 0.0f && !loop.ended;
  if (loop.kind == LoopTermsKind::KeyframeCycle && loop.tick_rate != 0.0f && !loop.ended &&
      (running || moving)) {
    note_stepped_cycle(px, loop, stepped);
  } else if (clocks_run) {
    // A sequence needs frames only until its length has passed: start 3 and duration 2 stop asking
    // at owner time 5. Other loops also need them while the strength still moves.
    const bool needs =
        loop.kind == LoopTermsKind::Sequence ? running && loop.start + loop.duration > t : running || moving;
    if (needs) px.paint.loops_need_frames = 1;
  }
  if (clocks_run && loop.strength_target > 0.0f && loop.start > t) {
    // Owner seconds become motion seconds, then clock seconds: a start 2 s ahead at owner rate 2
    // is 1 s of motion time, which at time scale 0.5 is 2 s of clock.
    const double begins = px.motion.time + (loop.start - t) / static_cast<double>(owner_rate);
    px.paint.cycle.other_motion = true;
    wake_no_later(px, px.motion.clock + (begins - px.motion.time) / static_cast<double>(scale),
                  begins);
  }
}

void store_periodic_tick(const PaintCx& px, const SteppedCycles& stepped) {
  px.paint.periodic_tick = PeriodicTick{stepped.found, stepped.found ? stepped.interval : 0.0f};
}

}  // namespace tarn
