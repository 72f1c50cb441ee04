#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};

// One element of a double-precision path; points in outline order, controls
// first and end last. Unused points stay zero.
struct PathElement {
  enum Kind : uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };
  uint8_t kind = MoveTo;
  std::array<PathPoint, 3> points{};
  bool operator==(const PathElement&) const = default;
};

struct QuadSegment {
  PathPoint start;
  PathPoint control;
  PathPoint end;
  bool operator==(const QuadSegment&) const = default;
};

// A glyph outline as the glyph scaler gives it, in font units. Verb codes:
// 0 move, 1 line, 2 cubic, 3 quadratic, 4 close.
struct GlyphOutline {
  std::span<const uint8_t> verbs;
  std::span<const float> points;  // x, y pairs
};

// Widens and scales an outline into a path. The path ends before the first
// verb whose points run past the point list, or before an unknown verb.
[[nodiscard]] std::vector<PathElement> scaled_outline_path(GlyphOutline outline, double scale);

// The same curve traversed the other way.
[[nodiscard]] std::vector<QuadSegment> reverse_contour(std::vector<QuadSegment> contour);

}  // namespace tarn
