/*
 * Turns a motion spec, a start offset and a start velocity into a closed-form curve that can be
 * evaluated at a given time without stepping. Offsets are measured from the goal, so a curve runs
 * towards zero and a track's value is its goal plus the sampled offset. prepare works out the
 * coefficients and the end time once, and sample reads them back according to kind, so the meaning
 * of c0 to c3, r0 and r1 differs between kinds and the two functions must change together. Spring
 * end times come from a settle calculation against position and velocity tolerances.
 */
#include "tarn-motion/segment.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tarn-motion/math.h"
#include "tarn-motion/spring.h"

namespace tarn {

namespace {

constexpr double kMaxSettle = 120.0;

// A maximum that ignores a NaN operand.
double max_of(double a, double b) {
  return std::fmax(a, b);
}

// A NaN or infinite result, such as from dividing by a zero decay rate, becomes the cap. A
// negative one, where the motion starts within tolerance, becomes 0.
double safe_settle(double t) {
  if (!std::isfinite(t)) return kMaxSettle;
  return std::clamp(t, 0.0, kMaxSettle);
}

// Doubles w until both bounds hold (120 s at most), then bisects 40 times.
template <class Holds>
double search_settle(double w, Holds holds) {
  // The starting w must be above zero, since doubling 0 would loop forever; callers use at least
  // 0.001. If 0.5 and 1 fail and 2 holds, the bisection runs between 0 and 2. hi stays on a time
  // that holds, so the result does not stop short. This relies on the bounds staying true once
  // they are met.
  while (!holds(w)) {
    w *= 2.0;
    if (w > kMaxSettle) return kMaxSettle;
  }
  double lo = 0.0;
  double hi = w;
  for (int i = 0; i < 40; ++i) {
    double mid = (hi + lo) * 0.5;
    if (holds(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// Uses the envelope, not the oscillation: c0 cos + c1 sin cannot exceed hypot(c0, c1), which
// shrinks by exp(-r0 t). An amplitude of 100 with tolerance 0.01 and r0 = 10 takes ln(10000) / 10,
// about 0.92 s. The later of position and velocity decides.
double underdamped_settle(const MotionSegment& s, double pt, double vt) {
  double a = std::hypot(static_cast<double>(s.c0), static_cast<double>(s.c1));
  double av = std::hypot(static_cast<double>(s.c2), static_cast<double>(s.c3));
  return max_of(std::log(a / pt), std::log(av / vt)) / s.r0;
}

double critical_settle(const MotionSegment& s, double pt, double vt) {
  double x0 = s.c0, c = s.c1, v0 = s.c2, c3 = s.c3, w0 = s.r0;
  auto x = [&](double w) { return std::fabs((x0 + c * w) * std::exp(-w0 * w)); };
  auto v = [&](double w) { return std::fabs((v0 + c3 * w) * std::exp(-w0 * w)); };
  // These are the times where each curve turns, from setting its derivative to zero; -1 means
  // there is no such point. With x0 = 0, v0 = 100 and w0 = 10 the offset starts at 0 but peaks
  // near 3.68 at 0.1 s, so a small early value does not mean the spring has settled.
  double sx = c == 0.0 ? -1.0 : 1.0 / w0 - x0 / c;
  double sy = c3 == 0.0 ? -1.0 : 1.0 / w0 - v0 / c3;
  double peak_x = sx > 0 ? x(sx) : 0.0;
  double peak_v = sy > 0 ? v(sy) : 0.0;
  if (pt >= max_of(peak_x, std::fabs(x0)) && vt >= max_of(peak_v, std::fabs(v0))) return 0.0;
  auto holds = [&](double w) {
    // Before the turning point the bound is held at the peak, so the test cannot pass early and
    // fail again later.
    double bx = max_of(w < sx ? peak_x : 0.0, x(w));
    double bv = max_of(w < sy ? peak_v : 0.0, v(w));
    return !(bx > pt) && !(bv > vt);
  };
  return search_settle(max_of(1.0 / w0, 0.001), holds);
}

double overdamped_settle(const MotionSegment& s, double pt, double vt) {
  double b_slow = s.c0, b_fast = s.c1, r_slow = s.c2, r_fast = s.c3;
  auto holds = [&](double w) {
    double es = std::exp(r_slow * w);
    double ef = std::exp(r_fast * w);
    // Adding magnitudes ignores cancellation between the two exponentials, but gives a bound that
    // falls steadily, as the bisection needs.
    double bx = std::fabs(b_slow) * es + std::fabs(b_fast) * ef;
    double bv = std::fabs(b_slow * r_slow) * es + std::fabs(b_fast * r_fast) * ef;
    return !(bx > pt) && !(bv > vt);
  };
  if (holds(0.0)) return 0.0;
  return search_settle(max_of(-1.0 / r_slow, 0.001), holds);
}

double settle_of(SpringBranch branch, const MotionSegment& s, double pt, double vt) {
  switch (branch) {
    case SpringBranch::Underdamped:
      return underdamped_settle(s, pt, vt);
    case SpringBranch::Critical:
      return critical_settle(s, pt, vt);
    case SpringBranch::Overdamped:
      return overdamped_settle(s, pt, vt);
  }
  return 0.0;
}

// What a spring segment's settle time follows from, bit for bit.
struct SettleInputs {
  std::array<std::uint32_t, 6> bits{};

  // The start time is left out because the settle time is a duration. Comparing bits lets a NaN
  // match itself, while 0.0 and -0.0 count as different and merely cause a new search.
  SettleInputs(const MotionSpec& spec, float x0, float v0, float pt, float vt)
      : bits{std::bit_cast<std::uint32_t>(spec.first), std::bit_cast<std::uint32_t>(spec.second),
             std::bit_cast<std::uint32_t>(x0),         std::bit_cast<std::uint32_t>(v0),
             std::bit_cast<std::uint32_t>(pt),         std::bit_cast<std::uint32_t>(vt)} {}
  bool operator==(const SettleInputs&) const = default;
};

// The last settle time searched and what it was searched for: a search
// takes about a hundred exponentials, and a commit starts many alike
// springs at once (each row a scroll brings into a list fades in from the
// same pose), so the next spring with the same inputs takes the answer.
struct LastSettle {
  std::optional<SettleInputs> inputs;
  double settle = 0.0;
};

thread_local LastSettle last_settle;

double remembered_settle(SpringBranch branch, const MotionSegment& s, const SettleInputs& inputs,
                         double pt, double vt) {
  // The empty optional differs from real inputs, so a thread's first call does the calculation.
  if (last_settle.inputs != inputs) last_settle = {inputs, settle_of(branch, s, pt, vt)};
  return last_settle.settle;
}

MotionSegment prepare_spring(const MotionSpec& spec, double start, float x0, float v0, float pt,
                             float vt) {
  MotionSegment s;
  if (x0 == 0.0f && v0 == 0.0f) return s;
  SpringParams p = spring_params(spec.first, spec.second);
  float w0 = p.omega0;
  switch (p.branch) {
    case SpringBranch::Underdamped: {
      float sigma = w0 * p.zeta;
      float wd = w0 * std::sqrt(1.0f - p.zeta * p.zeta);
      // b is chosen so that the velocity at time 0 equals v0. With x0 = 100, v0 = 0, w0 = 10 and
      // zeta = 0.6, sigma is 6, wd is 8 and b is 75, so c2 = 600 - 600 = 0. c2 and c3 are the
      // velocity's own cosine and sine factors.
      float b = (v0 + sigma * x0) / wd;
      s.kind = SegmentKind::Underdamped;
      s.c0 = x0;
      s.c1 = b;
      s.c2 = wd * b - sigma * x0;
      s.c3 = -x0 * wd - sigma * b;
      s.r0 = sigma;
      s.r1 = wd;
      break;
    }
    case SpringBranch::Critical: {
      float c = v0 + w0 * x0;
      s.kind = SegmentKind::Critical;
      s.c0 = x0;
      s.c1 = c;
      s.c2 = v0;
      s.c3 = -w0 * c;
      s.r0 = w0;
      break;
    }
    case SpringBranch::Overdamped: {
      float z = std::sqrt(p.zeta * p.zeta - 1.0f);
      float r_fast = -(p.zeta + z) * w0;
      float r_slow = -(p.zeta - z) * w0;
      // Splits the start between two decays. With w0 = 8 and zeta = 1.25 the rates are -4 and -16;
      // x0 = 100 at rest gives about 133.3 slow and -33.3 fast, which add up to 100 with zero
      // velocity. Here c2 and c3 hold rates, not velocity factors.
      float b_slow = (v0 - r_fast * x0) / (r_slow - r_fast);
      s.kind = SegmentKind::Overdamped;
      s.c0 = b_slow;
      s.c1 = x0 - b_slow;
      s.c2 = r_slow;
      s.c3 = r_fast;
      break;
    }
  }
  s.start = start;
  s.end = start +
          safe_settle(remembered_settle(p.branch, s, SettleInputs(spec, x0, v0, pt, vt), pt, vt));
  return s;
}

}  // namespace

MotionSegment MotionSegment::prepare(const MotionSpec& spec, double start, float x0, float v0,
                                     float pt, float vt) {
  MotionSegment s;
  switch (spec.kind) {
    case MotionSpecKind::Jump:
      return s;
    case MotionSpecKind::Spring:
      return prepare_spring(spec, start, x0, v0, pt, vt);
    case MotionSpecKind::Eased: {
      float duration = spec.first;
      if (duration <= 0.0f || (x0 == 0.0f && v0 == 0.0f)) return s;
      s.kind = SegmentKind::Eased;
      s.easing = spec.easing;
      s.c0 = x0;
      s.c1 = duration;
      s.c2 = 1.0f / duration;
      s.c3 = v0;
      s.start = start;
      s.end = start + duration;
      return s;
    }
    case MotionSpecKind::Decay: {
      if (v0 == 0.0f) return s;
      float k = std::fmax(spec.first, 0.001f);
      s.kind = SegmentKind::Decay;
      // A decay does not use x0: its start offset follows from the velocity. With v0 = 1000 and k
      // = 4 it begins 250 short of its resting point.
      s.c0 = -v0 / k;
      s.c1 = k;
      double settle = max_of(std::log(std::fabs(static_cast<double>(s.c0)) / pt),
                             std::log(std::fabs(static_cast<double>(v0)) / vt)) /
                      k;
      s.start = start;
      s.end = start + std::clamp(settle, 0.0, kMaxSettle);
      return s;
    }
    case MotionSpecKind::Cubic: {
      float t = spec.first;
      float e = spec.second;
      if (t <= 0.0f) return s;
      s.kind = SegmentKind::Cubic;
      s.c0 = x0;
      s.c1 = v0;
      // Solves for a cubic that reaches offset 0 with velocity e at time t. For x0 = -100, v0 = 0,
      // e = 0 and t = 2, c2 is 75 and c3 is -25, and -100 + 300 - 200 = 0.
      s.c2 = (-3.0f * x0 - t * (e + 2.0f * v0)) / (t * t);
      s.c3 = (2.0f * x0 + t * (e + v0)) / (t * t * t);
      s.r0 = t;
      s.start = start;
      s.end = start + t;
      return s;
    }
  }
  return s;
}

std::array<float, 2> MotionSegment::sample(double time) const {
  if (kind == SegmentKind::Settled) return {0.0f, 0.0f};
  if (ends_by_time() && time >= end) return {0.0f, 0.0f};
  // Subtracting in double before narrowing keeps precision on a large clock: near 100000 s, floats
  // are about 0.008 s apart. Times before the start sample the start.
  auto t = static_cast<float>(std::fmax(time - start, 0.0));
  switch (kind) {
    case SegmentKind::Underdamped: {
      float e = math::exp(-r0 * t);
      auto [cs, sn] = math::sin_cos(r1 * t);
      return {e * (c0 * cs + c1 * sn), e * (c2 * cs + c3 * sn)};
    }
    case SegmentKind::Critical: {
      float e = math::exp(-r0 * t);
      return {(c0 + c1 * t) * e, (c2 + c3 * t) * e};
    }
    case SegmentKind::Overdamped: {
      float es = math::exp(c2 * t);
      float ef = math::exp(c3 * t);
      return {c0 * es + c1 * ef, c0 * c2 * es + c1 * c3 * ef};
    }
    case SegmentKind::Decay: {
      float e = math::exp(-c1 * t);
      return {c0 * e, -c1 * c0 * e};
    }
    case SegmentKind::Eased: {
      float tp = std::isnan(t) ? c1 : std::fmin(t, c1);
      float s = std::fmin(tp * c2, 1.0f);
      auto [e, de] = easing.sample(s);
      float rest = 1.0f - s;
      // The second term carries the start velocity and fades out by the end. With c3 = 200 and a
      // duration of 0.4, halfway it adds 200 * 0.2 * 0.25 = 10.
      return {c0 * (1.0f - e) + c3 * tp * (rest * rest),
              -c0 * de * c2 + c3 * rest * (1.0f - 3.0f * s)};
    }
    case SegmentKind::Cubic: {
      float tp = std::fmin(t, r0);
      return {c0 + c1 * tp + c2 * tp * tp + c3 * tp * tp * tp,
              c1 + 2.0f * c2 * tp + 3.0f * c3 * tp * tp};
    }
    case SegmentKind::Settled:
      break;
  }
  return {0.0f, 0.0f};
}

void MotionSegment::shift(double d) {
  start += d;
  end += d;
}

// An unchanged goal leaves the running motion alone, even if duration or bounce differ.
void Track::retarget_scalar(float goal, float duration, float bounce, double time) {
  if (goal == goals[0]) return;
  spec = MotionSpec::spring_or_jump(duration, bounce);
  auto [x, v] = segments[0].sample(time);
  float old_goal = goals[0];
  goals[0] = goal;
  // The offset is rebased so the value does not jump: at old goal 100 and offset -40 the value is
  // 60, and for a new goal of 20 the offset becomes 40. The old segment has to be sampled before
  // it is replaced.
  segments[0] = MotionSegment::prepare(spec, time, (old_goal + x) - goal, v, position_tolerance,
                                       velocity_tolerance);
}

float Track::value_scalar(double time) const {
  return goals[0] + segments[0].sample(time)[0];
}

// Moves the lanes by the same amount, so they keep their timing relative to one another.
void Track::shift(double d) {
  for (auto& s : segments)
    s.shift(d);
}

}  // namespace tarn
