/*
 * Places rectangle edges on whole device pixels while keeping moving, scaling and travelling
 * elements from jumping. `begin_frame` opens a frame, `track_motion` then records how an element
 * moved and returns a number, and `pixel_snap_rect` uses that number to blend between painted and
 * snapped edges. `PixelSnapState` carries motion history and travel corrections per node id from
 * frame to frame. The `SnapRecord` of an earlier placement can be handed back in, so that a
 * resized element keeps its centre. The last function applies the same rounding rules without any
 * shared state.
 */
#include "tarn/runtime/paint/pixel_snap.h"

#include <algorithm>
#include <cmath>

#include "base/float_math.h"

namespace tarn {

namespace {

constexpr float kSettleSeconds = 0.1f;
constexpr std::uint32_t kEntryFrames = 120;
// Equals one quantising step; a smaller travel offset is not divided by.
constexpr float kTravelEpsilon = 1.0f / 64.0f;

// Rounding to 1/64 pixel removes float noise, so edges that are nominally equal round the same way
// later.
float quantise(float edge) {
  return base::round_half_away(edge * 64.0f) / 64.0f;
}
// Halves go up for negative values too: -0.5 gives 0 and 0.5 gives 1, so moving by a whole pixel
// does not change the rounding.
float round_origin(float o) {
  return std::floor(o + 0.5f);
}
float smoothstep(float x) {
  return (3.0f - 2.0f * x) * x * x;
}

// One axis after the span rule: the quantised and whole-pixel local edges,
// and where the edges are placed.
struct AxisSnap {
  // When false, s0 and s1 equal the quantised edges and p0 and p1 the input edges, so the s values
  // may be fractional.
  bool snapped = false;
  float q0 = 0.0f, q1 = 0.0f;
  float s0 = 0.0f, s1 = 0.0f;
  float p0 = 0.0f, p1 = 0.0f;
};

// The span rule with the symmetric rule against `previous`, per axis; base
// offsets are 0 except at the far end of a travel.
AxisSnap snap_axis(float a0, float a1, float o, float b0, float b1, const SnapRecord* previous,
                   int axis) {
  AxisSnap r;
  r.q0 = quantise(a0 - b0 - o);
  r.q1 = quantise(a1 - b1 - o);
  r.s0 = r.q0;
  r.s1 = r.q1;
  // Spans under half a pixel keep their exact edges. The negated test sends NaN the same way.
  if (!(r.q1 - r.q0 >= 0.5f)) {
    r.p0 = a0;
    r.p1 = a1;
    return r;
  }
  r.snapped = true;
  const SymmetricSnap sym = snap_axis_symmetric(previous, axis, r.q0, r.q1);
  if (sym.applied) {
    r.s0 = sym.near;
    r.s1 = sym.far;
  } else {
    r.s0 = std::floor(r.q0 + 0.5f);
    // The far edge stays at least one pixel from the near one. With q0 = 0.5 and q1 = 1.25 both
    // round to 1, so s1 becomes 2.
    r.s1 = std::max(r.s0 + 1.0f, std::floor(r.q1 + 0.5f));
  }
  // The base offset goes back on unrounded, so an edge in mid-travel may lie between pixels.
  r.p0 = b0 + round_origin(o) + r.s0;
  r.p1 = b1 + round_origin(o) + r.s1;
  return r;
}

// Both axes of a rectangle; `base` holds the per-edge base offsets.
std::array<AxisSnap, 2> snap_both(const SnapEdges& r, std::array<float, 2> o,
                                  const std::array<float, 4>& base, const SnapRecord* previous) {
  // Edges are ordered left, top, right, bottom, so an axis owns entries `axis` and `axis + 2`.
  return {snap_axis(r[0], r[2], o[0], base[0], base[2], previous, 0),
          snap_axis(r[1], r[3], o[1], base[1], base[3], previous, 1)};
}

SnapEdges placed(const std::array<AxisSnap, 2>& a) {
  return {a[0].p0, a[1].p0, a[0].p1, a[1].p1};
}

SnapEdges span_snapped(const SnapEdges& r, std::array<float, 2> o,
                       const std::array<float, 4>& base = {}) {
  // Without a previous record the symmetric rule cannot apply, and the result depends on the
  // arguments alone.
  return placed(snap_both(r, o, base, nullptr));
}

SnapEdges lerp(const SnapEdges& a, const SnapEdges& b, float t) {
  SnapEdges out;
  for (int k = 0; k < 4; ++k)
    out[k] = base::lerp(a[k], b[k], t);
  return out;
}

float max_difference(const SnapEdges& a, const SnapEdges& b) {
  float d = 0.0f;
  for (int k = 0; k < 4; ++k)
    d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

float strength_of(const SnapRects& rects) {
  // Full strength holds while painted and resting edges differ by at most 1/16 pixel and fades to
  // 0 at a whole pixel. A difference of 0.53125 gives 0.46875 / 0.9375 = 0.5.
  return std::clamp((1.0f - max_difference(rects.painted, rects.resting)) / 0.9375f, 0.0f, 1.0f);
}

SnapEdges local_of(const SnapEdges& r, std::array<float, 2> o) {
  return {r[0] - o[0], r[1] - o[1], r[2] - o[0], r[3] - o[1]};
}

// Finds, per axis, the scale and offset that carry the current rectangle onto the ghost's. The
// weight fades as the settle value `e` rises to 1.
SnapGhost ghost_map(const SnapGhostRect& ghost, const SnapEdges& current, float e) {
  if (!(ghost.weight > 0.0f)) return SnapGhost{};
  SnapGhost g;
  const auto axis = [&](int near, int far, float& scale, float& offset) {
    const float extent = current[far] - current[near];
    // An extent near zero cannot be divided by, so the map becomes a plain shift.
    scale = extent > 0.001f ? (ghost.rect[far] - ghost.rect[near]) / extent : 1.0f;
    offset = ghost.rect[near] - current[near] * scale;
  };
  axis(0, 2, g.scale_x, g.offset_x);
  axis(1, 3, g.scale_y, g.offset_y);
  g.weight = ghost.weight * (1.0f - e);
  return g;
}

SnapEdges apply_ghost(const SnapGhost& g, const SnapEdges& h, std::array<float, 2> u) {
  // The map was built from origin-local edges, so the origin `u` is taken off before it and added
  // again after.
  return {
      g.offset_x + g.scale_x * (h[0] - u[0]) + u[0], g.offset_y + g.scale_y * (h[1] - u[1]) + u[1],
      g.offset_x + g.scale_x * (h[2] - u[0]) + u[0], g.offset_y + g.scale_y * (h[3] - u[1]) + u[1]};
}

// True when the previous record still carries a correction left over from a travel.
bool travelled(const SnapRecord* previous) {
  return previous && previous->valid == 1 &&
         std::ranges::any_of(previous->ratios, [](float r) { return r != 0.0f; });
}

bool symmetric_on_either_axis(const SnapRecord* previous, const SnapEdges& rect,
                              std::array<float, 2> o) {
  for (int axis = 0; axis < 2; ++axis) {
    const float q0 = quantise(rect[axis] - o[axis]);
    const float q1 = quantise(rect[axis + 2] - o[axis]);
    if (snap_axis_symmetric(previous, axis, q0, q1).applied) return true;
  }
  return false;
}

// The snap deltas at the start of a travel: the span rule's on the local
// rectangle, pulled towards the symmetric candidate of the previous record.
std::array<float, 4> capture_start_deltas(const SnapEdges& local, const SnapRecord* previous) {
  const std::array<AxisSnap, 2> snap = snap_both(local, {0.0f, 0.0f}, {}, nullptr);
  std::array<float, 4> delta{};
  for (int axis = 0; axis < 2; ++axis) {
    const AxisSnap& a = snap[axis];
    if (!a.snapped) continue;
    delta[axis] = a.s0 - a.q0;
    delta[axis + 2] = a.s1 - a.q1;
    if (!previous || previous->valid != 1) continue;
    const float near = local[axis], far = local[axis + 2];
    // This is twice the distance the centre moved, since it equals the change in near + far. Zero
    // means both edges moved in or out equally.
    const float d = std::abs((near - previous->local[axis]) - (previous->local[axis + 2] - far));
    if (!(d < 1.0f)) continue;
    const float w = previous->placed_local[axis + 2] - previous->placed_local[axis];
    // `m` is how many whole pixels each side moves in; it is negative when the rectangle grew. The
    // check below rejects a result narrower than one pixel.
    const float m = std::floor((w - (far - near)) * 0.5f + 0.5f);
    if (w - 2.0f * m < 1.0f) continue;
    // The pull weakens with the centre's movement: at d = 0 the symmetric placement replaces the
    // rounded one, at d = 0.25 it counts for three quarters.
    delta[axis] += (1.0f - d) * ((previous->placed_local[axis] + m - near) - delta[axis]);
    delta[axis + 2] +=
        (1.0f - d) * ((previous->placed_local[axis + 2] - m - far) - delta[axis + 2]);
  }
  return delta;
}

// Tells how much of the travel is left on edge `k`: 1 where it began, 0 at its end. An edge with
// hardly any offset uses its last stored ratio.
float progress(const TravelSnapEntry& entry, const SnapEdges& local, int k) {
  if (!(std::abs(entry.offsets[k]) > kTravelEpsilon)) return entry.ratios[k];
  return std::clamp((local[k] - entry.base[k]) / entry.offsets[k], -1.0f, 1.0f);
}

std::array<float, 4> current_deltas(const TravelSnapEntry& entry, const SnapEdges& local) {
  std::array<float, 4> d;
  for (int k = 0; k < 4; ++k) {
    d[k] = entry.end_deltas[k] +
           (entry.start_deltas[k] - entry.end_deltas[k]) * progress(entry, local, k);
  }
  return d;
}

}  // namespace

// Shrinks or grows the previous snapped span by the same whole number of pixels on both sides, so
// a centred resize does not wobble. From a snapped 10 to 20, new edges 10.5 and 19.5 give m = 1
// and so 11 to 19, where plain rounding would give 11 to 20.
SymmetricSnap snap_axis_symmetric(const SnapRecord* previous, int axis, float near, float far) {
  if (!previous || previous->valid != 1) return {};
  const float pq0 = previous->quantised[axis], pq1 = previous->quantised[axis + 2];
  const float ps0 = previous->snapped[axis], ps1 = previous->snapped[axis + 2];
  // An axis too short to snap stored its fractional quantised edges, which cannot serve as a
  // whole-pixel start.
  if (ps0 - std::trunc(ps0) != 0.0f || ps1 - std::trunc(ps1) != 0.0f) return {};
  if (!(std::abs((near - pq0) - (pq1 - far)) < 0.0625f)) return {};
  const float m = std::floor(((ps1 - ps0) - (far - near)) * 0.5f + 0.5f);
  if ((ps1 - ps0) - 2.0f * m < 1.0f) return {};
  return {true, ps0 + m, ps1 - m};
}

// Must run before the frame's `track_motion` calls: it clears the list that motion numbers index,
// so a number is good for one frame. Table entries not stamped for 120 frames are dropped.
void PixelSnapState::begin_frame(double frame_time, std::array<float, 2> reference_extent) {
  ++stamp_;
  frame_time_ = frame_time;
  reference_extent_ = reference_extent;
  motions_.clear();
  still_settling_ = false;
  const auto stale = [this](const auto& entry) {
    return static_cast<std::uint32_t>(stamp_ - entry.second.stamp) >= kEntryFrames;
  };
  std::erase_if(motion_table_, stale);
  std::erase_if(travel_cache_, stale);
}

// Numbers start at 1, and 0 stands for no motion. Do not hold the pointer across `track_motion` or
// `begin_frame`, which append to the list and clear it.
const SnapMotion* PixelSnapState::motion(std::uint64_t number) const {
  return number == 0 || number > motions_.size() ? nullptr : &motions_[number - 1];
}

std::uint64_t PixelSnapState::track_motion(std::uint64_t node_id, const SnapRects& rects,
                                           std::array<float, 2> origin, bool instant) {
  const SnapEdges current = local_of(rects.painted, origin);
  auto [it, fresh] = motion_table_.try_emplace(node_id);
  SnapMotionEntry& entry = it->second;
  // A node seen for the first time starts from its current rectangle and so shows no movement.
  if (fresh) {
    entry.last = current;
    for (SnapGhostRect& g : entry.ghosts)
      g.rect = current;
  }

  float movement = 0.0f;
  for (int axis = 0; axis < 2; ++axis) {
    const float last_extent = entry.last[axis + 2] - entry.last[axis];
    const float scale =
        last_extent > 0.001f ? (current[axis + 2] - current[axis]) / last_extent : 1.0f;
    const float residual = current[axis] - entry.last[axis] * scale;
    // The change since the last frame is a scale plus a shift, so over the reference extent it is
    // largest at one of the two ends. A width going from 100 to 101 with its left edge at 0 moves
    // a point at 1000 by 10 pixels.
    movement = std::max({movement, std::abs(residual),
                         std::abs(residual + (scale - 1.0f) * reference_extent_[axis])});
  }
  // Read before `since` is reset below, because a new movement needs to know how far the last
  // settling got. Halfway through the 0.1 seconds the blend is 0.5.
  const float t_since = static_cast<float>(frame_time_ - entry.since);
  const float blend = instant ? 1.0f : smoothstep(std::clamp(t_since / kSettleSeconds, 0.0f, 1.0f));
  float e = 0.0f;
  if (movement > 1.0f / 256.0f) {
    // Ghosts are taken when movement starts after rest, not on each moving frame. The place just
    // left enters with the weight it had reached and older ghosts share the remainder; the two
    // heaviest stay.
    if (entry.settled) {
      std::array<SnapGhostRect, 3> candidates = {
          SnapGhostRect{entry.last, blend},
          SnapGhostRect{entry.ghosts[0].rect, entry.ghosts[0].weight * (1.0f - blend)},
          SnapGhostRect{entry.ghosts[1].rect, entry.ghosts[1].weight * (1.0f - blend)},
      };
      std::ranges::stable_sort(candidates, std::ranges::greater{}, &SnapGhostRect::weight);
      entry.ghosts = {candidates[0], candidates[1]};
    }
    entry.last = current;
    entry.settled = false;
    entry.since = frame_time_;
  } else {
    entry.settled = true;
    e = blend;
    // Once settling is complete the old places have no more influence, so both weights go to zero.
    if (e == 1.0f) entry.ghosts = {SnapGhostRect{current, 0.0f}, SnapGhostRect{current, 0.0f}};
  }
  entry.stamp = stamp_;
  motions_.push_back(
      SnapMotion{{ghost_map(entry.ghosts[0], current, e), ghost_map(entry.ghosts[1], current, e)},
                 origin,
                 e,
                 strength_of(rects)});
  return motions_.size();
}

SnapRecord snap_rect(PixelSnapState& state, std::uint64_t node_id, const SnapEdges& rect,
                     std::array<float, 2> origin, const SnapRecord* previous) {
  // After a travel, an element that keeps its centre goes through the travel path with zero
  // offsets. There the previous ratios carry over, so the leftover correction does not vanish in
  // one frame.
  if (travelled(previous) && symmetric_on_either_axis(previous, rect, origin)) {
    return snap_rect_with_travel(state, node_id, TravelSnap{1, {}, rect, 1.0f}, rect, origin,
                                 previous);
  }
  const std::array<AxisSnap, 2> a = snap_both(rect, origin, {}, previous);
  SnapRecord r;
  r.rect = placed(a);
  r.valid = 1;
  r.quantised = {a[0].q0, a[1].q0, a[0].q1, a[1].q1};
  r.snapped = {a[0].s0, a[1].s0, a[0].s1, a[1].s1};
  r.local = r.quantised;
  r.placed_local = r.snapped;
  return r;
}

// Each edge gets the correction that snaps its landing place, blended with the correction it had
// when the travel began. The start correction is kept in the node's cache entry, so repeated calls
// for one node build on each other.
SnapRecord snap_rect_with_travel(PixelSnapState& state, std::uint64_t node_id,
                                 const TravelSnap& travel, const SnapEdges& rect,
                                 std::array<float, 2> origin, const SnapRecord* previous) {
  const SnapEdges local = local_of(rect, origin);
  const std::array<float, 4>& offsets = travel.offsets;
  SnapEdges base;
  for (int k = 0; k < 4; ++k)
    base[k] = local[k] - offsets[k];
  const SnapEdges previous_quantised = previous ? previous->quantised : SnapEdges{};

  // The far end: where the element lands when the travel ends.
  SnapEdges far_rect;
  // Taking the offsets off gives the landing rectangle, whose rounding does not change as the
  // element moves towards it.
  for (int k = 0; k < 4; ++k)
    far_rect[k] = rect[k] - offsets[k];
  const std::array<AxisSnap, 2> far = snap_both(far_rect, origin, {}, previous);
  std::array<float, 4> end_deltas{};
  for (int axis = 0; axis < 2; ++axis) {
    if (!far[axis].snapped) continue;
    end_deltas[axis] = far[axis].s0 - far[axis].q0;
    end_deltas[axis + 2] = far[axis].s1 - far[axis].q1;
  }

  auto found = state.travel_cache_.find(node_id);
  std::array<float, 4> start_deltas;
  if (found == state.travel_cache_.end()) {
    // A first travel starts from the correction the element shows now, so its first frame stays
    // where it was.
    start_deltas = capture_start_deltas(local, previous);
  } else if (found->second.reference != travel.reference || found->second.scale != travel.scale) {
    // A travel redirected midway starts from the correction reached so far instead of jumping to a
    // new one.
    start_deltas = current_deltas(found->second, local);
  } else {
    TravelSnapEntry& entry = found->second;
    start_deltas = entry.start_deltas;
    // An edge that hardly travels makes no progress of its own, so when the previous quantised
    // edges change, its present correction becomes the new start.
    if (entry.previous_quantised != previous_quantised) {
      for (int k = 0; k < 4; ++k) {
        if (std::abs(entry.offsets[k]) <= kTravelEpsilon) {
          start_deltas[k] =
              entry.end_deltas[k] + (entry.start_deltas[k] - entry.end_deltas[k]) * entry.ratios[k];
        }
      }
    }
  }
  TravelSnapEntry& entry = state.travel_cache_[node_id];
  const bool same_travel = found != state.travel_cache_.end() &&
                           entry.reference == travel.reference && entry.scale == travel.scale;
  // Within one travel the first base and offsets are kept, as progress is measured against the
  // full distance.
  if (!same_travel) {
    entry.reference = travel.reference;
    entry.scale = travel.scale;
    entry.base = base;
    entry.offsets = offsets;
  }
  entry.start_deltas = start_deltas;
  entry.end_deltas = end_deltas;
  entry.previous_quantised = previous_quantised;

  SnapRecord r;
  r.valid = 1;
  const float rounded[2] = {round_origin(origin[0]), round_origin(origin[1])};
  for (int axis = 0; axis < 2; ++axis) {
    const AxisSnap& a = far[axis];
    for (int side = 0; side < 2; ++side) {
      const int k = axis + 2 * side;
      const float q = side == 0 ? a.q0 : a.q1;
      const float s = side == 0 ? a.s0 : a.s1;
      r.quantised[k] = q;
      r.snapped[k] = s;
      if (!a.snapped) {
        r.rect[k] = rect[k];
        r.ratios[k] = 0.0f;
        continue;
      }
      // `rho` is the share of the travel still ahead. With 4 of 16 pixels left it is 0.25, and
      // corrections of 0.25 at the start and -0.25 at the end give -0.125.
      const float rho = std::abs(entry.offsets[k]) > kTravelEpsilon
                            ? std::clamp(offsets[k] / entry.offsets[k], -1.0f, 1.0f)
                            : (previous ? previous->ratios[k] : 0.0f);
      const float delta = end_deltas[k] + (start_deltas[k] - end_deltas[k]) * rho;
      // At the end correction the whole-pixel edge is used directly, which keeps the sum free of
      // the rounding in q + delta.
      r.rect[k] = delta == end_deltas[k] ? rounded[axis] + offsets[k] + s
                                         : rounded[axis] + offsets[k] + q + delta;
      r.ratios[k] = rho;
    }
  }
  r.local = local;
  for (int k = 0; k < 4; ++k)
    r.placed_local[k] = r.rect[k] - rounded[k % 2];
  // The next call reads these ratios for edges with almost no offset, and the stamp keeps the
  // entry from being dropped.
  entry.ratios = r.ratios;
  entry.stamp = state.stamp_;
  return r;
}

SnapRecord pixel_snap_rect(PixelSnapState& state, std::uint64_t node_id, const TravelSnap& travel,
                           const SnapRects& rects, std::array<float, 2> origin,
                           std::uint64_t motion_number, float paint_scale,
                           const SnapRecord* previous) {
  const SnapEdges& h = rects.painted;
  const SnapEdges& rest = rects.resting;
  const bool on_travel = travel.present != 0;
  const SnapMotion* motion = state.motion(motion_number);
  if (!motion) {
    const float s = strength_of(rects);
    if (s <= 0.0f) return SnapRecord{.rect = h};
    // The previous record steers the snap at full strength alone; at partial strength a record
    // with just the blended edges goes back.
    const SnapRecord* chain = s >= 1.0f ? previous : nullptr;
    SnapRecord snapped = on_travel
                             ? snap_rect_with_travel(state, node_id, travel, rest, origin, chain)
                             : snap_rect(state, node_id, rest, origin, chain);
    if (s >= 1.0f) {
      snapped.rect = lerp(h, snapped.rect, s);
      return snapped;
    }
    return SnapRecord{.rect = lerp(h, snapped.rect, s)};
  }

  const float e = motion->settle;
  const float s = motion->strength;
  SnapEdges l = h;
  if (s > 0.0f && e < 1.0f) {
    // While settling on a travel, the resting rectangle is snapped without the cache, because the
    // painted rectangle below goes through the node's cache entry in this same call.
    const SnapEdges r =
        on_travel && e != 0.0f
            ? span_snapped(rest, origin, travel.offsets)
            : (on_travel ? snap_rect_with_travel(state, node_id, travel, rest, origin, nullptr)
                         : snap_rect(state, node_id, rest, origin, nullptr))
                  .rect;
    l = lerp(h, r, (1.0f - e) * s);
  }
  const std::array<float, 2> u = motion->origin;
  // Moves the origin as the paint scale does, about the motion's origin: 140 about 100 at scale
  // 0.5 becomes 120.
  const std::array<float, 2> snap_origin = {u[0] + (origin[0] - u[0]) * paint_scale,
                                            u[1] + (origin[1] - u[1]) * paint_scale};
  float ghost_offset = 0.0f;
  if (s < 1.0f) {
    for (const SnapGhost& g : motion->ghosts) {
      if (!(g.weight > 0.0f)) continue;
      const SnapEdges n = apply_ghost(g, h, u);
      const SnapEdges n_snapped = span_snapped(n, snap_origin);
      // A ghost's rounding correction fades with its distance from the painted place: a quarter of
      // a pixel away it counts for 0.75, a whole pixel away for nothing.
      const float c = std::clamp(1.0f - max_difference(h, n), 0.0f, 1.0f);
      for (int k = 0; k < 4; ++k) {
        const float add = c * g.weight * (1.0f - s) * (n_snapped[k] - n[k]);
        l[k] += add;
        ghost_offset = std::max(ghost_offset, std::abs(add));
      }
    }
  }
  SnapEdges h_snapped;
  if (e > 0.0f) {
    TravelSnap scaled = travel;
    for (float& a : scaled.offsets)
      a *= paint_scale;
    h_snapped = on_travel
                    ? snap_rect_with_travel(state, node_id, scaled, h, snap_origin, nullptr).rect
                    : snap_rect(state, node_id, h, snap_origin, nullptr).rect;
  } else {
    // With `e` at 0 this does not move the result; it measures how far the element still has to go
    // until it is snapped.
    h_snapped = span_snapped(h, snap_origin);
  }
  if (e == 1.0f) return SnapRecord{.rect = h_snapped};
  SnapEdges out;
  float remaining = ghost_offset;
  for (int k = 0; k < 4; ++k) {
    // As `e` rises to 1, `l` approaches the painted edges and the full snap correction is added,
    // so the result meets the settled return above without a jump.
    out[k] = l[k] + e * (h_snapped[k] - h[k]);
    remaining = std::max(remaining, (1.0f - e) * std::abs(h_snapped[k] - h[k]));
  }
  // Corrections up to 1/128 pixel are too small to count as settling.
  if (remaining > 1.0f / 128.0f) state.still_settling_ = true;
  return SnapRecord{.rect = out};
}

}  // namespace tarn

namespace tarn {

namespace {

bool whole(float v) {
  return std::floor(v) == v;
}

}  // namespace

// Lets the near and far edges have different origins. A near edge at 10.75 with origin 10 and
// fraction 0.5 gives qa = 0.25 and sa = 0; the fraction rounds to a shift of 1, so the edge lands
// at 11.
PixelSnap pixel_snap_rect(const SnapEdges& rect, std::array<float, 2> start_origin,
                          std::array<float, 2> end_origin, std::array<float, 2> fraction,
                          const SnapHint* hint) {
  PixelSnap out;
  out.rect = rect;
  for (int axis = 0; axis < 2; ++axis) {
    const int a = axis;
    const int b = axis + 2;
    const float f = fraction[axis];
    const float qa = quantise(rect[a] - start_origin[axis] - f);
    const float qb = quantise(rect[b] - end_origin[axis] - f);
    out.own.quantised[a] = qa;
    out.own.quantised[b] = qb;
    out.own.snapped[a] = qa;
    out.own.snapped[b] = qb;
    // A short or NaN span keeps its input edges, and `own` keeps the quantised ones.
    if (!(qb - qa >= 0.5f)) continue;
    float sa = std::floor(qa + 0.5f);
    float sb = std::fmax(std::floor(qb + 0.5f), sa + 1.0f);
    if (hint) {
      const float ha = hint->snapped[a];
      const float hb = hint->snapped[b];
      const float centre = (qa + qb) - (hint->quantised[a] + hint->quantised[b]);
      // The hint counts if its edges are whole and the centre moved less than 1/32 pixel, as the
      // sum of edges doubles that movement.
      if (whole(ha) && whole(hb) && std::fabs(centre) < 1.0f / 16.0f) {
        const float c = std::floor(((hb - ha) - (qb - qa)) * 0.5f + 0.5f);
        if ((hb - ha) - 2.0f * c >= 1.0f) {
          sa = ha + c;
          sb = hb - c;
        }
      }
    }
    // Both edges share one rounded shift, so the fraction cannot change the snapped size.
    const float shift = std::floor(f + 0.5f);
    out.rect[a] = start_origin[axis] + shift + sa;
    out.rect[b] = end_origin[axis] + shift + sb;
    out.own.snapped[a] = sa;
    out.own.snapped[b] = sb;
  }
  return out;
}

}  // namespace tarn
