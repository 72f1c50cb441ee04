/*
 * Builds the rotation records of a paint pass, each a 2x2 matrix and an offset that take a point p
 * to matrix * p + offset. For a rotating element push_turn appends a record, composed through
 * intersect_clip with the parent's when there is one, so a single record carries the rotations
 * above it too. Indices are one-based with 0 for no turn, so a parent's record must be in the list
 * before a child names it.
 */
#include "tarn/runtime/paint/turn.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "base/fatal.h"

namespace tarn {
namespace {

bool unbounded_on_every_side(const Vec4& clip) {
  return clip.x <= kUnboundedClip.x && clip.y <= kUnboundedClip.y && clip.z >= kUnboundedClip.z &&
         clip.w >= kUnboundedClip.w;
}

Vec4 cut(const Vec4& a, const Vec4& b) {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
}

Turn local_turn(const Vec4& rect, const Vec4& clip, Point pivot, float angle) {
  const float sin = std::sin(angle);
  const float cos = std::cos(angle);
  Turn turn;
  turn.rect = rect;
  turn.clip = clip;
  turn.matrix = {cos, -sin, sin, cos};
  // This is pivot minus the rotated pivot, which keeps the pivot in place. For pivot (10, 0) and a
  // quarter turn the offset is (10, -10), and (10, 0) maps back to (10, 0).
  turn.offset = {pivot.x - pivot.x * cos + pivot.y * sin, pivot.y - pivot.x * sin - pivot.y * cos};
  turn.pivot = pivot;
  turn.angle = angle;
  return turn;
}

}  // namespace

Point turn_point(const Turn& turn, Point p) {
  const Vec4& m = turn.matrix;
  return {m.x * p.x + m.y * p.y + turn.offset.x, m.z * p.x + m.w * p.y + turn.offset.y};
}

Vec4 rotated_rect_bounds(const Turn& turn, const Vec4& edges) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Vec4 bounds{kInf, kInf, -kInf, -kInf};
  for (const Point corner :
       std::array<Point, 4>{Point{edges.x, edges.y}, Point{edges.z, edges.y},
                            Point{edges.x, edges.w}, Point{edges.z, edges.w}}) {
    const Point p = turn_point(turn, corner);
    // fmin and fmax return the other operand for a NaN.
    bounds = {std::fmin(bounds.x, p.x), std::fmin(bounds.y, p.y), std::fmax(bounds.z, p.x),
              std::fmax(bounds.w, p.y)};
  }
  return bounds;
}

Turn intersect_clip(const Turn& local, const Turn& parent) {
  const Vec4& p = parent.matrix;
  const Vec4& l = local.matrix;
  Turn composed = local;
  composed.matrix = {p.x * l.x + p.y * l.z, p.x * l.y + p.y * l.w, p.z * l.x + p.w * l.z,
                     p.z * l.y + p.w * l.w};
  // Applying the parent to L * p + l gives P * L * p + P * l + o, so the local offset goes through
  // the parent like any point.
  composed.offset = turn_point(parent, local.offset);
  const Vec4 carried = unbounded_on_every_side(local.clip)
                           ? kUnboundedClip
                           : rotated_rect_bounds(parent, local.clip);
  composed.clip = cut(carried, parent.clip);
  return composed;
}

EffectiveTurn push_turn(std::vector<Turn>& turns, std::uint32_t parent, std::optional<float> angle,
                        const Vec4& rect, Point pivot, const Vec4& clip) {
  if (parent > turns.size())
    base::fatal("turn index " + std::to_string(parent) + " beyond a list of " +
                std::to_string(turns.size()));
  if (!angle) {
    if (parent == 0) return {};
    return {1, turns[parent - 1], parent};
  }
  const Turn local = local_turn(rect, clip, pivot, *angle);
  // The composed record is a finished temporary before the vector can grow, so the parent's entry
  // is still valid while it is read.
  turns.push_back(parent == 0 ? local : intersect_clip(local, turns[parent - 1]));
  return {1, turns.back(), static_cast<std::uint32_t>(turns.size())};
}

}  // namespace tarn
