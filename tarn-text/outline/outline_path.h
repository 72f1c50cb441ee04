#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};

inline PathPoint operator+(PathPoint a, PathPoint b) {
  return {a.x + b.x, a.y + b.y};
}
inline PathPoint operator-(PathPoint a, PathPoint b) {
  return {a.x - b.x, a.y - b.y};
}
inline PathPoint operator*(PathPoint a, double s) {
  return {a.x * s, a.y * s};
}
inline PathPoint lerp(PathPoint a, PathPoint b, double t) {
  return a + (b - a) * t;
}

// The verbs of a path. The glyph scaler numbers its verbs differently (see
// `GlyphOutline`); `scaler_verb` translates.
enum class PathVerb : uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };

// One element of a double-precision path; points in outline order, controls
// first and end last. Unused points stay zero.
struct PathElement {
  PathVerb kind = PathVerb::MoveTo;
  std::array<PathPoint, 3> points{};
  bool operator==(const PathElement&) const = default;
};

struct QuadSegment {
  PathPoint start;
  PathPoint control;
  PathPoint end;
  bool operator==(const QuadSegment&) const = default;
};

namespace outline {

// A glyph outline as the glyph scaler gives it, in font units. Its verb
// bytes: 0 move, 1 line, 2 cubic, 3 quadratic, 4 close.
struct GlyphOutline {
  std::span<const uint8_t> verbs;
  std::span<const float> points;  // x, y pairs
};

}  // namespace outline

// The path verb of a scaler verb byte and the points it takes; none for a
// byte the scaler never gives.
struct ScalerVerb {
  PathVerb verb;
  size_t points;
};
[[nodiscard]] std::optional<ScalerVerb> scaler_verb(uint8_t verb);

// One step of an outline walk: the verb and its points in outline order
// (controls first, end last); points past the verb's count are zero.
struct OutlinePoint {
  float x = 0;
  float y = 0;
  bool operator==(const OutlinePoint&) const = default;
};
struct OutlineSegment {
  PathVerb kind = PathVerb::MoveTo;
  std::array<OutlinePoint, 3> points{};
  bool operator==(const OutlineSegment&) const = default;
};

// Where an outline walk stands in the verb and point lists.
struct OutlineCursor {
  size_t verb = 0;
  size_t point = 0;
};

// The slant and shift of a synthetic oblique: x' = x + k·y + e, y' = y − f.
struct ObliqueShift {
  float k = 0;
  float e = 0;
  float f = 0;
};

// The next verb of the outline with its points slanted and shifted; none
// once the verbs run out or a verb's points are missing.
[[nodiscard]] std::optional<OutlineSegment> oblique_outline_next_segment(
    outline::GlyphOutline glyph, OutlineCursor& cursor, const ObliqueShift& shift);

// Every segment of the slanted outline, up to its end.
[[nodiscard]] std::vector<OutlineSegment> collect_oblique_outline(outline::GlyphOutline glyph,
                                                                  const ObliqueShift& shift);

// Widens and scales an outline into a path. The path ends before the first
// verb whose points run past the point list, or before an unknown verb.
[[nodiscard]] std::vector<PathElement> scaled_outline_path(outline::GlyphOutline glyph,
                                                           double scale);

// The same curve traversed the other way.
[[nodiscard]] std::vector<QuadSegment> reverse_contour(std::vector<QuadSegment> contour);

}  // namespace tarn
