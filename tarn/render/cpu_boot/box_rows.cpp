#include "tarn/render/cpu_boot/box_rows.h"

#include <algorithm>
#include <cmath>

#include "tarn/render/cpu_boot/bin.h"
#include "tarn/render/cpu_boot/raster/columns.h"

namespace tarn {
namespace {

bool finite(const Vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The first column of [first, end) where a predicate that turns true once
// and stays true holds; end when it never does.
template <typename Test>
uint32_t first_where(uint32_t first, uint32_t end, const Test& holds) {
  while (first < end) {
    const uint32_t mid = first + (end - first) / 2;
    if (holds(mid)) {
      end = mid;
    } else {
      first = mid + 1;
    }
  }
  return first;
}

// Beside a corner of radius `radius` whose centre lies `dy` above or below
// the row, how far in from the box's side the colour can first be other
// than 0: the chord of the corner's circle grown by `out`.
float corner_reach(float radius, float dy, float out) {
  const float reach = radius + out;
  const float chord = reach > dy ? std::sqrt(reach * reach - dy * dy) : 0.0f;
  return radius - chord;
}

// The x range of row centre cy where the colour may be other than 0: within
// the softness, plus the shader's rounding, of the rounded rect.
std::optional<std::pair<float, float>> row_reach(const Instance& r, float cy) {
  const Vec4 edges{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w};
  const float out = std::max(r.params.z, 0.5f) + rounding_slack(edges);
  if (cy < edges.y - out || cy > edges.w + out) return std::nullopt;
  const float g = std::min(r.rect.z, r.rect.w) / 2.0f;
  const auto side = [&](float top_radius, float bottom_radius) {
    const float top = std::min(top_radius, g);
    const float bottom = std::min(bottom_radius, g);
    if (cy < edges.y + top) return corner_reach(top, edges.y + top - cy, out);
    if (cy > edges.w - bottom) return corner_reach(bottom, cy - (edges.w - bottom), out);
    return -out;
  };
  return std::pair{edges.x + side(r.radii.x, r.radii.w), edges.z - side(r.radii.y, r.radii.z)};
}

// The rounded-box distance at a column is q.y − radius, the same for every
// column, wherever q.x <= min(q.y, 0) with q as the shader finds it: there
// neither the max nor the length in the distance sees q.x.
struct StraightTest {
  Point centre, half;
  float radius = 0;  // of the quadrant, clamped as the shader clamps it
  float qy = 0;
  [[nodiscard]] bool operator()(uint32_t x) const {
    const float px = (float(x) + 0.5f) - centre.x;
    return std::fabs(px) - half.x + radius <= std::min(qy, 0.0f);
  }
};

StraightTest straight_test(const Instance& r, float cy, bool right) {
  StraightTest test;
  test.centre = {r.rect.x + r.rect.z / 2.0f, r.rect.y + r.rect.w / 2.0f};
  test.half = {r.rect.z / 2.0f, r.rect.w / 2.0f};
  const float py = cy - test.centre.y;
  const float corner =
      right ? (py <= 0.0f ? r.radii.y : r.radii.z) : (py > 0.0f ? r.radii.w : r.radii.x);
  test.radius = std::min({corner, test.half.x, test.half.y});
  test.qy = std::fabs(py) - test.half.y + test.radius;
  return test;
}

}  // namespace

bool box_rows_apply(const Instance& r) {
  const bool sides = r.params.x > 0.0f && has_side_widths(r);
  return !sides && finite(r.rect) && finite(r.fill) && finite(r.border) &&
         std::isfinite(r.params.x) && std::isfinite(r.params.z) && std::isfinite(r.params.w) &&
         r.rect.z > 0.0f && r.rect.w > 0.0f && r.radii.x >= 0.0f && r.radii.y >= 0.0f &&
         r.radii.z >= 0.0f && r.radii.w >= 0.0f && std::isfinite(r.radii.x) &&
         std::isfinite(r.radii.y) && std::isfinite(r.radii.z) && std::isfinite(r.radii.w);
}

std::optional<std::pair<uint32_t, uint32_t>> box_row_reach(const Instance& r, uint32_t y,
                                                           uint32_t first, uint32_t end) {
  const std::optional<std::pair<float, float>> reach = row_reach(r, float(y) + 0.5f);
  if (!reach) return std::nullopt;
  return pixel_centres_between(reach->first, reach->second, first, end);
}

std::optional<BoxRowColumns> box_row_columns(const Instance& r, uint32_t y, uint32_t first,
                                             uint32_t end) {
  const float cy = float(y) + 0.5f;
  const std::optional<std::pair<uint32_t, uint32_t>> reach = box_row_reach(r, y, first, end);
  if (!reach) return std::nullopt;
  BoxRowColumns columns;
  columns.reach = *reach;
  const float centre_x = r.rect.x + r.rect.z / 2.0f;
  const uint32_t mid =
      first_where(first, end, [&](uint32_t x) { return (float(x) + 0.5f) - centre_x > 0.0f; });
  const StraightTest left = straight_test(r, cy, false);
  columns.left_run = {first_where(first, mid, left), mid};
  const StraightTest right = straight_test(r, cy, true);
  columns.right_run = {mid, first_where(mid, end, [&](uint32_t x) { return !right(x); })};
  return columns;
}

}  // namespace tarn
