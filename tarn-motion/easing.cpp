/*
 * Maps a progress to an eased value and, except in steps_ease, its slope; Easing::sample picks the
 * function by the alternative that `curve` holds. A cubic Bézier gives x and y through a shared
 * parameter, so solve_bezier_x first finds the parameter whose x is t, and the value and slope are
 * then taken there.
 */
#include "tarn-motion/easing.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn {

namespace {

// One axis of the curve as a polynomial without a constant term. The coefficients sum to 1, so it
// runs from 0 to 1; control values 0 and 1 give a = -2, b = 3, c = 0.
struct Cubic1d {
  float a, b, c;

  static Cubic1d from(float p1, float p2) {
    float c = 3.0f * p1;
    float b = 3.0f * (p2 - p1) - c;
    return {1.0f - c - b, b, c};
  }
  float at(float s) const { return ((a * s + b) * s + c) * s; }
  float slope(float s) const { return (3.0f * a * s + 2.0f * b) * s + c; }
};

float bezier_slope(const Cubic1d& x, const Cubic1d& y, float s) {
  float dx = x.slope(s);
  float dy = y.slope(s);
  // The tangent is vertical here, so dividing would blow up; the slope is held to 1000 with the
  // sign of dy.
  if (std::fabs(dx) < 1e-6f) {
    if (dy == 0.0f) return 0.0f;
    if (std::isnan(dy)) return dy;
    return std::copysign(1000.0f, dy);
  }
  return dy / dx;
}

float solve_bezier_x(const Cubic1d& x, float t) {
  float s = t;
  if (std::fabs(x.at(s) - t) < 1e-7f) return s;
  // Newton's method, left for the bisection below when the slope is too flat to divide by.
  for (int i = 0; i < 7; ++i) {
    float dx = x.slope(s);
    if (std::fabs(dx) < 1e-6f) break;
    s = s - (x.at(s) - t) / dx;
    if (std::fabs(x.at(s) - t) < 1e-7f) return s;
  }
  // Bisection needs x to rise with s, which holds for x1 and x2 within 0..1. The 40 rounds bound
  // it when rounding keeps the error above the tolerance.
  float lo = 0.0f;
  float hi = 1.0f;
  s = t;
  for (int i = 0; i < 40; ++i) {
    float xs = x.at(s);
    if (std::fabs(xs - t) < 1e-7f) break;
    if (xs < t) {
      lo = s;
    } else {
      hi = s;
    }
    s = (hi + lo) * 0.5f;
  }
  return s;
}

}  // namespace

std::array<float, 2> cubic_bezier_ease(float x1, float y1, float x2, float y2, float t) {
  Cubic1d x = Cubic1d::from(x1, x2);
  Cubic1d y = Cubic1d::from(y1, y2);
  if (t <= 0.0f) return {0.0f, bezier_slope(x, y, 0.0f)};
  if (t >= 1.0f) return {1.0f, bezier_slope(x, y, 1.0f)};
  float s = solve_bezier_x(x, t);
  return {y.at(s), bezier_slope(x, y, s)};
}

float steps_ease(float t, std::uint16_t count, StepPosition position) {
  if (t >= 1.0f) return 1.0f;
  // The other two positions jump at the start: at t = 0 with 4 steps, JumpStart gives 1/4 and
  // JumpBoth 1/5.
  if (t <= 0.0f && (position == StepPosition::JumpEnd || position == StepPosition::JumpNone)) {
    return 0.0f;
  }
  float d = count < 2 ? 1.0f : static_cast<float>(count);
  float e = std::floor(std::fmax(t, 0.0f) * d);
  float f = 0;
  float dd = d;
  switch (position) {
    case StepPosition::JumpStart:
      f = e + 1.0f;
      break;
    case StepPosition::JumpEnd:
      f = e;
      break;
    case StepPosition::JumpNone:
      f = e;
      // Both ends are held, so 4 steps have 3 rises; the floor of 1 avoids dividing by zero for a
      // single step.
      dd = std::fmax(d - 1.0f, 1.0f);
      break;
    case StepPosition::JumpBoth:
      f = e + 1.0f;
      dd = d + 1.0f;
      break;
  }
  return std::clamp(std::fmin(f, dd) / dd, 0.0f, 1.0f);
}

std::array<float, 2> linear_points_ease(float t, std::span<const EasePoint> points) {
  std::size_t n = points.size();
  if (n == 0) return {t, 1.0f};
  if (n == 1) return {points[0].y, 0.0f};
  float lo = points.front().x;
  float hi = points.back().x;
  // Written negated so that a NaN end fails too; std::clamp needs ordered bounds.
  if (!(lo <= hi)) base::fatal("assertion failed: min <= max");
  t = std::clamp(t, lo, hi);
  auto k =
      static_cast<std::size_t>(std::partition_point(points.begin(), points.end(),
                                                    [t](const EasePoint& p) { return p.x <= t; }) -
                               points.begin());
  // Keeps both f - 1 and f valid. With x at 0, 0.5 and 1, t = 1 counts 3 points but uses the last
  // segment, f = 2. The points must be sorted by x.
  std::size_t f = std::clamp<std::size_t>(k, 1, n - 1);
  float dx = points[f].x - points[f - 1].x;
  if (dx <= 0.0f) return {points[f].y, 0.0f};
  float slope = (points[f].y - points[f - 1].y) / dx;
  return {(t - points[f - 1].x) * slope + points[f - 1].y, slope};
}

std::array<float, 2> Easing::sample(float s) const {
  if (auto* c = std::get_if<CubicBezier>(&curve))
    return cubic_bezier_ease(c->x1, c->y1, c->x2, c->y2, s);
  if (auto* st = std::get_if<Steps>(&curve)) return {steps_ease(s, st->count, st->position), 0.0f};
  if (auto* p = std::get_if<Points>(&curve)) return linear_points_ease(s, p->points);
  return {s, 1.0f};
}

}  // namespace tarn
