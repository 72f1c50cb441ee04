/*
 * Works out what each animation of an icon contributes at a document time, and how long the
 * resulting frame stays valid. sample_animation does the timing, using the helpers before it to
 * pick a keyframe and blend. evaluate_animations files the samples by target, transforms as a list
 * in document order and other attributes in slots; compose_target_transform folds such a list onto
 * a base matrix. t is document time, while now only places next_change on the caller's clock, so
 * both must use the same unit.
 */
#include "tarn-text/icon/anim/sample.h"

#include <cmath>

#include "base/fatal.h"
#include "tarn-text/icon/anim/clamp.h"

namespace tarn::icon {
namespace {

// Reports a value that holds until `end`. Within 1e-6 of that moment it says Changing, so the
// caller is not told to wait for a time that has practically come.
AnimSample steady(const AnimValue& v, double end, double t, double now) {
  const double remaining = end - t;
  return {true, v, remaining > 1e-6 ? AnimActivity::SteadyUntil : AnimActivity::Changing,
          now + remaining};
}

// The segment index for progress p in the interpolating modes.
size_t segment_index(const IconAnimation& a, float p) {
  // Stops before the last key so that f + 1 stays a valid index, which needs at least two values.
  // With key times 0, 0.5 and 1, both p = 0.5 and p = 1 give 1.
  size_t f = 0;
  for (size_t i = 1; i + 1 < a.values.size(); ++i) {
    if (a.key_times[i] <= p) {
      f = i;
    } else {
      break;
    }
  }
  return f;
}

// Can reach the last key, unlike segment_index: for key times 0, 0.5 and 1, p = 1 gives 2.
size_t discrete_index(const IconAnimation& a, float p) {
  size_t f = 0;
  for (size_t i = 1; i < a.values.size(); ++i) {
    if (a.key_times[i] <= p) {
      f = i;
    } else {
      break;
    }
  }
  return std::min(f, a.values.size() - 1);
}

AnimValue mix(const AnimValue& a, const AnimValue& b, float q, int count) {
  AnimValue out{0, 0, 0, static_cast<uint8_t>(count)};
  float* dst[3] = {&out.x, &out.y, &out.z};
  for (int i = 0; i < count; ++i) {
    // The difference of two huge values can overflow; the component then takes its end value.
    const float v = a[i] + (b[i] - a[i]) * q;
    *dst[i] = std::isfinite(v) ? v : b[i];
  }
  return out;
}

AnimValue frozen_value(const IconAnimation& a, float p) {
  if (a.calc_mode == CalcMode::Discrete) return a.values[discrete_index(a, p)];
  const size_t f = segment_index(a, p);
  const float span = a.key_times[f + 1] - a.key_times[f];
  // A segment of almost no length jumps to its end, which also avoids dividing by zero.
  float q = span <= 1e-6f ? 1.0f : clampf((p - a.key_times[f]) / span, 0, 1);
  if (a.calc_mode == CalcMode::Spline && span > 1e-6f) {
    const auto& s = a.key_splines[f];
    q = key_spline_progress(s[0], s[1], s[2], s[3], q);
  }
  return lerp_anim_values(a.values[f], a.values[f + 1], q);
}

// The lower bound on dur keeps the divisions by it in sample_animation well defined. Splines
// belong to segments, so there is one fewer than values.
void check_invariants(const IconAnimation& a) {
  const bool ok =
      a.is_set
          ? a.values.size() == 1
          : a.values.size() >= 2 && a.dur && a.key_times.size() == a.values.size() &&
                (a.calc_mode != CalcMode::Spline || a.key_splines.size() + 1 == a.values.size());
  if (!ok || (a.dur && *a.dur < 0.016f)) base::fatal("icon animation breaks its invariants");
}

}  // namespace

AnimValue lerp_anim_values(const AnimValue& a, const AnimValue& b, float p) {
  return mix(a, b, p, std::max(a.count, b.count));
}

// Solves x(u) = p on the curve from (0, 0) to (1, 1) and returns y(u). y1 and y2 are not clamped,
// so the result may overshoot 0 to 1. For 0.42, 0, 0.58, 1 and p = 0.5, u = 0.5 gives x = 0.5 at
// once, and y = 0.5.
float key_spline_progress(float x1, float y1, float x2, float y2, float p) {
  if (std::fabs(x1 - y1) < 1e-5f && std::fabs(x2 - y2) < 1e-5f) return p;
  x1 = clampf(x1, 0, 1);
  x2 = clampf(x2, 0, 1);
  auto bez = [](float a, float b, float u) {
    const float v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
  };
  auto dbez = [](float a, float b, float u) {
    const float v = 1 - u;
    return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
  };
  float u = p;
  bool done = false;
  for (int i = 0; i < 7; ++i) {
    const float x = bez(x1, x2, u) - p;
    if (std::fabs(x) < 1e-6f) {
      done = true;
      break;
    }
    const float d = dbez(x1, x2, u);
    // A nearly flat slope would throw the Newton step far off, so bisection takes over.
    if (std::fabs(d) < 1e-6f) break;
    u = clampf(u - x / d, 0, 1);
  }
  // Halving works because x never falls as u grows once x1 and x2 lie within 0 to 1.
  if (!done) {
    float lo = 0, hi = 1;
    u = p;
    for (int i = 0; i < 20; ++i) {
      const float x = bez(x1, x2, u);
      if (std::fabs(x - p) < 1e-6f) break;
      if (p > x) {
        lo = u;
      } else {
        hi = u;
      }
      u = (lo + hi) / 2;
    }
  }
  return bez(y1, y2, u);
}

AnimSample sample_animation(const IconAnimation& a, double t, double now) {
  check_invariants(a);
  const double b = a.begin;
  // Not present, but the activity still counts, so a pending start can wake the caller.
  if (t < b) return {false, {}, AnimActivity::SteadyUntil, now + (b - t)};
  const double E = t - b;
  if (a.is_set) {
    if (a.dur) {
      const double d = *a.dur;
      if (E < d) return {true, a.values[0], AnimActivity::SteadyUntil, now + (d - E)};
      return {a.freeze, a.values[0], AnimActivity::Finished, 0};
    }
    return {true, a.values[0], AnimActivity::Finished, 0};
  }
  const double w = *a.dur;
  if (a.repeat && E >= static_cast<double>(*a.repeat) * w) {
    if (!a.freeze) return {false, {}, AnimActivity::Finished, 0};
    const float r = *a.repeat;
    // A fractional count stops partway: 2.5 freezes at progress 0.5, while 2 freezes at 1 and not
    // back at 0.
    const float frac = r - std::trunc(r);
    return {true, frozen_value(a, frac > 1e-6f ? frac : 1.0f), AnimActivity::Finished, 0};
  }
  // With begin 1, dur 2 and t = 6, E is 5, k is 2, the cycle starts at s = 5 and p is 0.5.
  const double k = std::floor(E / w);
  const double s = b + k * w;
  const double local = std::min(w, std::max(0.0, E - k * w));
  const float p = static_cast<float>(local / w);
  const size_t n = a.values.size();
  // The last cycle may end inside a segment: with begin 0, dur 2 and repeat 1.25, an end of 4
  // becomes 2.5.
  auto capped = [&](double end) {
    if (a.repeat) end = std::min(end, b + static_cast<double>(*a.repeat) * w);
    return end;
  };
  if (a.calc_mode == CalcMode::Discrete) {
    const size_t f = discrete_index(a, p);
    const double end = capped(f + 1 < n ? s + a.key_times[f + 1] * w : s + w);
    return steady(a.values[f], end, t, now);
  }
  const size_t f = segment_index(a, p);
  const AnimValue& va = a.values[f];
  const AnimValue& vb = a.values[f + 1];
  const int c = std::max(va.count, vb.count);
  const float span = a.key_times[f + 1] - a.key_times[f];
  // Equal ends mean nothing moves, so the caller can wait for the segment to finish.
  bool equal = true;
  for (int i = 0; i < c; ++i)
    equal &= std::fabs(va[i] - vb[i]) <= 1e-6f;
  if (span <= 1e-6f || equal) return steady(va, capped(s + a.key_times[f + 1] * w), t, now);
  float q = clampf((p - a.key_times[f]) / span, 0, 1);
  if (a.calc_mode == CalcMode::Spline) {
    const auto& sp = a.key_splines[f];
    q = key_spline_progress(sp[0], sp[1], sp[2], sp[3], q);
  }
  return {true, mix(va, vb, q, c), AnimActivity::Changing, 0};
}

Matrix anim_transform_matrix(AnimAttr kind, const AnimValue& v) {
  switch (kind) {
    case AnimAttr::Translate:
      return {1, 0, 0, 1, clampf(v.x, -4096, 4096), clampf(v.y, -4096, 4096)};
    case AnimAttr::Scale: {
      const float sx = clampf(v.x, -64, 64);
      const float sy = v.count > 1 ? clampf(v.y, -64, 64) : sx;
      return {sx, 0, 0, sy, 0, 0};
    }
    // The offsets keep (cx, cy) in place: 90 degrees about (10, 0) gives offsets 10 and -10, which
    // map (10, 0) to itself.
    case AnimAttr::Rotate: {
      const double rad = static_cast<double>(clampf(v.x, -36000, 36000)) * 0.017453292519943295;
      const double cs = std::cos(rad), sn = std::sin(rad);
      const double cx = clampf(v.y, -4096, 4096), cy = clampf(v.z, -4096, 4096);
      return {static_cast<float>(cs),
              static_cast<float>(sn),
              static_cast<float>(-sn),
              static_cast<float>(cs),
              static_cast<float>(cx - cx * cs + cy * sn),
              static_cast<float>(cy - cx * sn - cy * cs)};
    }
    // The clamp stays short of 90 degrees, where the tangent grows without bound.
    case AnimAttr::SkewX:
      return {1, 0, std::tan(clampf(v.x, -85, 85) * 0.017453292f), 1, 0, 0};
    case AnimAttr::SkewY:
      return {1, std::tan(clampf(v.x, -85, 85) * 0.017453292f), 0, 1, 0, 0};
    default:
      return {};
  }
}

std::optional<Matrix> compose_target_transform(const Matrix& base, const AnimatedTarget& target) {
  if (target.transforms.empty()) return base;
  Matrix m = base;
  for (const TransformEntry& e : target.transforms) {
    // A non-additive entry discards the base and what came before it, so order matters. The check
    // after each step fails an excessive intermediate even if a later entry would replace it.
    m = e.additive ? m * e.matrix : e.matrix;
    if (!m.within(64, 4096)) return std::nullopt;
  }
  return m;
}

namespace {

// Folds one sample in: the least activity, and the earliest change among
// the samples that stay steady until one.
void fold_sample(FrameActivity& out, bool& have_next, const AnimSample& s) {
  out.activity = std::min(out.activity, s.activity);
  if (s.activity == AnimActivity::SteadyUntil && (!have_next || s.next_change < out.next_change)) {
    out.next_change = s.next_change;
    have_next = true;
  }
}

}  // namespace

FrameActivity fold_activity(const AnimatedIconDoc& doc, double t, double now) {
  FrameActivity out;
  bool have_next = false;
  for (const IconAnimation& a : doc.animations)
    fold_sample(out, have_next, sample_animation(a, t, now));
  return out;
}

void resize_anim_table(std::vector<AnimatedTarget>& table, size_t n) {
  table.resize(n);
}

FrameActivity evaluate_animations(const AnimatedIconDoc& doc, double t, double now,
                                  std::vector<AnimatedTarget>& targets) {
  if (targets.size() < doc.target_count)
    resize_anim_table(targets, static_cast<size_t>(doc.target_count));
  // The table only grows, and dirty limits the reset to targets written earlier. Slot values need
  // no clearing, as an Unset slot is assigned before it is added to.
  for (AnimatedTarget& target : targets) {
    if (!target.dirty) continue;
    target.slot_modes = AnimatedTarget::filled_unset();
    target.transforms.clear();
    target.dirty = false;
  }
  FrameActivity out;
  bool have_next = false;
  for (const IconAnimation& a : doc.animations) {
    const AnimSample s = sample_animation(a, t, now);
    fold_sample(out, have_next, s);
    if (!s.present || a.target >= targets.size()) continue;
    AnimatedTarget& target = targets[a.target];
    target.dirty = true;
    const auto code = static_cast<int>(a.attr);
    // Codes 0 to 4 are transforms and 5 onwards index the slots, so this relies on the order of
    // AnimAttr.
    if (code <= 4) {
      target.transforms.push_back({anim_transform_matrix(a.attr, s.value), a.additive});
      continue;
    }
    const auto k = static_cast<size_t>(code - 5);
    // Adding keeps the slot's mode: Replace with 0.5 followed by an additive 0.2 stays Replace,
    // now 0.7. A non-additive sample overwrites earlier ones.
    if (target.slot_modes[k] != SlotMode::Unset && a.additive) {
      target.slot_values[k] += s.value.x;
    } else {
      target.slot_values[k] = s.value.x;
      target.slot_modes[k] = a.additive ? SlotMode::Add : SlotMode::Replace;
    }
  }
  return out;
}

}  // namespace tarn::icon
