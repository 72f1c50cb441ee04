/*
 * Keeps one LoopState per element and samples it for a given time. LoopRegistry::sync_elements
 * brings the lag up to date first, then creates, updates or fades out the state of each listed
 * element. Reads derive the phase from the time since `start`, while the envelope scales pulses
 * and drifts. An element that stops declaring a loop keeps its state here, with the envelope
 * heading to zero. Keyframes read the caller's shared time instead of `start`, and a sequence
 * stops at its last step.
 */
#include "tarn-motion/looping.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "tarn-motion/easing.h"
#include "tarn-motion/store/store.h"

namespace tarn {

namespace {

constexpr float kEnvelopeDuration = 0.18f;
constexpr double kLagLimit = 1.0 / 30.0;

// The fractional part, one added to a negative remainder.
double fract(double x) {
  double r = std::fmod(x, 1.0);
  return r < 0.0 ? r + 1.0 : r;
}

float default_curve(float q) {
  return cubic_bezier_ease(kEaseInOut.x1, kEaseInOut.y1, kEaseInOut.x2, kEaseInOut.y2, q)[0];
}

void check_period(double period) {
  // Phases divide by the period, so zero is refused along with NaN and infinity.
  if (!(std::isfinite(period) && period > 0.0)) {
    base::fatal("assertion failed: spec.period.is_finite() && spec.period > 0.0");
  }
}

void check_delay(double delay) {
  if (!(std::isfinite(delay) && delay >= 0.0)) {
    base::fatal("assertion failed: spec.delay.is_finite() && spec.delay >= 0.0");
  }
}

bool is_sequence(const LoopShape& shape) {
  return std::holds_alternative<Sequence>(shape);
}

}  // namespace

bool operator==(const Keyframes& a, const Keyframes& b) {
  if (a.points.size() != b.points.size()) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    if (!(a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y)) return false;
  }
  return a.period == b.period && a.offset == b.offset && a.rest == b.rest && a.spare == b.spare;
}

std::array<double, 2> keyframes_at(const Keyframes& k, double shared) {
  // With period 2 and offset 0.25, shared time 3 gives 1.5 - 0.25 = 1.25, so phase 0.25.
  double phase = fract(shared / static_cast<double>(k.period) - static_cast<double>(k.offset));
  if (k.points.empty()) return {1.0, phase};
  // The points must ascend in x. A phase before the first or past the last point holds that
  // point's y; between (0, 0) and (0.5, 1), phase 0.25 gives 0.5.
  auto it = std::find_if(k.points.begin(), k.points.end(),
                         [phase](const EasePoint& p) { return p.x >= phase; });
  if (it == k.points.begin()) return {it->y, phase};
  if (it == k.points.end()) return {k.points.back().y, phase};
  const EasePoint& prev = *(it - 1);
  double span = std::max(static_cast<double>(it->x) - prev.x, 1e-6);
  double value = prev.y + (phase - prev.x) * (static_cast<double>(it->y) - prev.y) / span;
  return {value, phase};
}

LoopState LoopState::fresh(const LoopSpec& spec, double start) {
  LoopState s;
  s.start = start;
  s.envelope.goals[0] = 1.0f;
  s.shape = spec.shape;
  s.period = spec.period;
  // Kept only for update to compare: callers have already added the delay to `start`.
  s.delay = spec.delay;
  return s;
}

double LoopState::phase_at(double t) const {
  if (frozen) return 1.0;
  // Before `start` the elapsed time is held at zero, so a waiting loop rests at its stored phase.
  return fract(std::max(t - start, 0.0) / period + phase);
}

void LoopState::update(const LoopSpec& spec, double t) {
  check_period(spec.period);
  // An unchanged spec must leave the state alone, since elements declare theirs again at every
  // sync.
  if (spec.period == period && spec.delay == delay && spec.shape == shape) return;
  if (!is_sequence(shape) && !is_sequence(spec.shape)) {
    // Keep the phase continuous; a loop still waiting out its delay keeps
    // its start.
    if (frozen) {
      phase = 1.0;
    } else {
      // This needs the old `start` and `period`, so it precedes their assignment. With start 0,
      // period 2 and phase 0, a change at t = 3 stores phase 0.5 and counts on from 3 at the new
      // period.
      phase = fract(std::max(t - start, 0.0) / period + phase);
      start = std::max(start, t);
    }
    delay = spec.delay;
    shape = spec.shape;
    period = spec.period;
    return;
  }
  // A change to or from a sequence starts over: the delay counts from t, and the fresh state is no
  // longer frozen.
  check_delay(spec.delay);
  *this = fresh(spec, t + spec.delay);
}

float LoopState::value(double t, double shared, bool still) const {
  if (still) {
    if (auto* p = std::get_if<Pulse>(&shape)) return p->from;
    if (auto* k = std::get_if<Keyframes>(&shape)) return k->rest;
    if (is_sequence(shape)) return sequence_sample(*this, t, true)->value;
    return std::holds_alternative<Spin>(shape) ? 0.0f : 1.0f;
  }
  double p = phase_at(t);
  if (auto* pulse = std::get_if<Pulse>(&shape)) {
    // The phase folds into a rise and a fall, so 0.25 and 0.75 both give 0.5 and the cycle ends
    // where it began.
    auto q = static_cast<float>(p < 0.5 ? 2.0 * p : 2.0 * (1.0 - p));
    return pulse->from + (pulse->to - pulse->from) * default_curve(q) * envelope.value_scalar(t);
  }
  if (auto* k = std::get_if<Keyframes>(&shape))
    return static_cast<float>(keyframes_at(*k, shared)[0]);
  if (is_sequence(shape)) return sequence_sample(*this, t, false)->value;
  if (std::holds_alternative<Spin>(shape)) return static_cast<float>(p) * 6.2831855f;
  return 1.0f;
}

std::optional<Vec2> LoopState::offset(double t, bool still) const {
  Vec2 from, to;
  Easing curve{kEaseInOut};
  if (auto* d = std::get_if<Drift>(&shape)) {
    from = d->from;
    to = d->to;
  } else if (auto* e = std::get_if<EasedDrift>(&shape)) {
    from = e->from;
    to = e->to;
    curve = e->easing;
  } else {
    return std::nullopt;
  }
  // A still drift sits midway along its path. The envelope scales the whole offset, so a loop
  // fading out returns to zero offset.
  float u = still ? 0.5f : curve.sample(static_cast<float>(phase_at(t)))[0];
  float e = envelope.value_scalar(t);
  return Vec2{e * (from.x + (to.x - from.x) * u), e * (from.y + (to.y - from.y) * u)};
}

bool LoopState::is_live(double t) const {
  if (frozen) return false;
  // An envelope goal of zero means the loop was let go; it then stays live only until the fade's
  // segment ends.
  bool running = t >= start && envelope.goals[0] > 0.0f;
  if (is_sequence(shape)) return running && t < start + period;
  const MotionSegment& seg = envelope.segments[0];
  return running || (!seg.settled() && t < seg.end);
}

void LoopState::shift(double d) {
  // Reads of a frozen loop ignore `start`, so only its envelope needs moving.
  if (!frozen) start += d;
  envelope.shift(d);
}

std::optional<SequenceSample> sequence_sample(const LoopState& state, double t, bool still) {
  auto* seq = std::get_if<Sequence>(&state.shape);
  if (seq == nullptr) return std::nullopt;
  if (seq->steps.empty()) base::fatal("a sequence needs at least one step");
  double length = seq->steps.back().time;
  // Progress through the period is stretched over the steps' own times: with a last step at 2 and
  // a period of 4, one second in samples the steps at 0.5. Still and frozen reads take the end.
  double tau = still || state.frozen
                   ? length
                   : std::clamp((t - state.start) / state.period, 0.0, 1.0) * length;
  return sequence_at(seq->steps, tau);
}

const LoopState* LoopRegistry::find(NodeId id) const {
  auto it = loops.find(id);
  return it == loops.end() ? nullptr : &it->second;
}

LoopState* LoopRegistry::find(NodeId id) {
  auto it = loops.find(id);
  return it == loops.end() ? nullptr : &it->second;
}

void LoopRegistry::sync_clock(const MotionStore& store, SyncClocks clocks) {
  double f = clocks.frame + clock_offset;
  if (synced) {
    // Lag gathers scaled wall time minus frame time. From zero, 0.1 s of wall time against 0.02 s
    // of frame time leaves 0.08, above the limit, so the loops catch up. The lower bound keeps a
    // frame clock running ahead from storing up credit that would hide a later delay.
    lag = std::max((clocks.wall - last_wall) * clocks.time_scale + lag - (f - last_clock),
                   -kLagLimit);
  }
  synced = true;
  last_wall = clocks.wall;
  last_clock = f;
  if (!(lag > kLagLimit)) return;
  // The frame clock fell behind the wall clock: loops catch up instead of
  // drifting out of step with real time.
  double behind = lag;
  lag = 0;
  for (auto& [id, state] : loops) {
    if (is_sequence(state.shape) || state.frozen) continue;
    // An earlier start adds elapsed time, converted to the owner's own rate.
    state.start -= behind * static_cast<double>(store.owner_rate(id));
  }
}

void LoopRegistry::sync_elements(std::span<const LoopElement> elements, const MotionStore& store,
                                 SyncClocks clocks, SyncFlags flags) {
  // This comes before the early return, so that the next lag is measured from this call even when
  // no loop exists.
  sync_clock(store, clocks);
  bool declared = std::any_of(elements.begin(), elements.end(),
                              [](const LoopElement& e) { return e.spec != nullptr; });
  if (!flags.force && loops.empty() && !declared) return;
  for (const LoopElement& e : elements) {
    double t = flags.per_element_clock ? store.owner_time(e.id) : clocks.frame;
    LoopState* state = find(e.id);
    if (e.spec != nullptr && state != nullptr) {
      state->update(*e.spec, t);
      // A loop declared again while fading out is brought back to full intensity.
      state->envelope.retarget_scalar(1.0f, kEnvelopeDuration, 0.0f, t);
    } else if (e.spec != nullptr) {
      check_period(e.spec->period);
      check_delay(e.spec->delay);
      double start = t + e.spec->delay + clock_offset * static_cast<double>(store.owner_rate(e.id));
      state = &loops.insert_or_assign(e.id, LoopState::fresh(*e.spec, start)).first->second;
    } else if (state != nullptr) {
      state->envelope.retarget_scalar(0.0f, kEnvelopeDuration, 0.0f, t);
      continue;
    } else {
      continue;
    }
    // Reached only for elements that declare a loop. It follows update, whose restart would clear
    // the flag.
    if (flags.freeze_sequences && is_sequence(state->shape)) state->frozen = true;
  }
}

// A store method that reads the loops: defined here, since the loops sit
// above the store.
bool MotionStore::owner_visual_moving(NodeId owner, bool reduced_motion,
                                      const LoopRegistry& loops) const {
  for (PropId prop : {1, 11, 10, 2, 3, 79, 89, 4}) {
    if (is_moving(owner, prop)) return true;
  }
  if (runtime_props_moving(owner)) return true;
  // Under reduced motion a loop does not count as movement, while the tracks and runtime
  // properties asked above still do.
  if (reduced_motion) return false;
  const LoopState* loop = loops.find(owner);
  return loop != nullptr && loop->is_live(owner_time(owner));
}

}  // namespace tarn
