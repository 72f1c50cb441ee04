#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/icon/convex/mesh.h"
#include "tarn-text/icon/records.h"

// The curve mesh of a single convex contour: a fan from the centroid, a
// one-pixel fringe outside every edge and corner, and each quadratic arc
// drawn from its implicit function u² − v (Loop–Blinn).
namespace tarn::icon::convex {

std::optional<CurveMesh> build_curve_mesh(std::span<const PathSegment> segments, const Matrix& m,
                                          int32_t direction);

// The one to three pieces of a cubic between its inflections.
std::vector<std::array<Point, 4>> split_cubic_at_inflections(const std::array<Point, 4>& c);

// Affine map (mu_x, mu_y, mu_c, mv_x, mv_y, mv_c) sending p0, p1, p2 to
// (0, 0), (0.5, 0), (1, 1).
std::array<float, 6> curve_triangle_map(Point p0, Point p1, Point p2);

}  // namespace tarn::icon::convex
