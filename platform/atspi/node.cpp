/*
 * Composes 2x3 affine maps and carries rectangles through them.
 */
#include "platform/atspi/node.h"

#include <algorithm>

namespace atspi {

// This map is applied first and outer second: scale(2).then(translate(10, 0)) takes x = 3 to 16,
// while the other order gives 26.
Affine Affine::then(const Affine& outer) const {
  const auto& o = outer.m;
  return {{o[0] * m[0] + o[2] * m[1], o[1] * m[0] + o[3] * m[1], o[0] * m[2] + o[2] * m[3],
           o[1] * m[2] + o[3] * m[3], o[0] * m[4] + o[2] * m[5] + o[4],
           o[1] * m[4] + o[3] * m[5] + o[5]}};
}

// Gives the upright box around all four mapped corners, since a rotation or negative scale can
// make any of them the smallest.
Rect Affine::map(const Rect& r) const {
  const auto x = [&](double px, double py) { return m[0] * px + m[2] * py + m[4]; };
  const auto y = [&](double px, double py) { return m[1] * px + m[3] * py + m[5]; };
  const std::array<double, 4> xs{x(r.x0, r.y0), x(r.x1, r.y0), x(r.x0, r.y1), x(r.x1, r.y1)};
  const std::array<double, 4> ys{y(r.x0, r.y0), y(r.x1, r.y0), y(r.x0, r.y1), y(r.x1, r.y1)};
  return {*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
          *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())};
}

}  // namespace atspi
