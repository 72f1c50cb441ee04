/*
 * Walks a scaler outline's parallel verb and point lists, translating the verbs and transforming
 * the points into segments or path elements. The walkers share scaler_verb for the point count of
 * a verb, and stop at the first unknown verb or missing point while keeping what came before. The
 * oblique walk is resumable through a cursor that the caller starts at zero.
 */
#include "tarn-text/outline/outline_path.h"

#include <algorithm>
#include <utility>

namespace tarn {

// A plain cast would not do, because the two curve verbs are numbered the other way round: byte 2
// is a cubic, while PathVerb 2 is QuadTo.
std::optional<ScalerVerb> scaler_verb(uint8_t verb) {
  switch (verb) {
    case 0:
      return ScalerVerb{PathVerb::MoveTo, 1};
    case 1:
      return ScalerVerb{PathVerb::LineTo, 1};
    case 2:
      return ScalerVerb{PathVerb::CubicTo, 3};
    case 3:
      return ScalerVerb{PathVerb::QuadTo, 2};
    case 4:
      return ScalerVerb{PathVerb::Close, 0};
    default:
      return std::nullopt;
  }
}

std::optional<OutlineSegment> oblique_outline_next_segment(outline::GlyphOutline glyph,
                                                           OutlineCursor& cursor,
                                                           const ObliqueShift& shift) {
  if (cursor.verb >= glyph.verbs.size()) return std::nullopt;
  const std::optional<ScalerVerb> verb = scaler_verb(glyph.verbs[cursor.verb]);
  const size_t point_count = glyph.points.size() / 2;
  // The subtraction is unsigned and relies on cursor.point not exceeding point_count, which this
  // check preserves from one step to the next. On failure the cursor has not moved, so calling
  // again gives none again.
  if (!verb || point_count - cursor.point < verb->points) return std::nullopt;
  ++cursor.verb;
  OutlineSegment segment;
  segment.kind = verb->verb;
  for (size_t i = 0; i < verb->points; ++i, ++cursor.point) {
    const float x = glyph.points[2 * cursor.point];
    const float y = glyph.points[2 * cursor.point + 1];
    // With k = 0.25, e = 1 and f = 2, the point (10, 8) becomes (10 + 2 + 1, 8 - 2) = (13, 6). The
    // slant uses y before f is taken off.
    segment.points[i] = {x + shift.k * y + shift.e, y - shift.f};
  }
  return segment;
}

std::vector<OutlineSegment> collect_oblique_outline(outline::GlyphOutline glyph,
                                                    const ObliqueShift& shift) {
  std::vector<OutlineSegment> segments;
  OutlineCursor cursor;
  while (std::optional<OutlineSegment> s = oblique_outline_next_segment(glyph, cursor, shift))
    segments.push_back(*s);
  return segments;
}

std::vector<PathElement> scaled_outline_path(outline::GlyphOutline glyph, double scale) {
  std::vector<PathElement> path;
  const size_t point_count = glyph.points.size() / 2;
  size_t cursor = 0;
  for (const uint8_t byte : glyph.verbs) {
    const std::optional<ScalerVerb> verb = scaler_verb(byte);
    // Stops rather than skips, since after an unknown verb there is no telling which points belong
    // to the next one.
    if (!verb || point_count - cursor < verb->points) break;
    PathElement element;
    element.kind = verb->verb;
    for (size_t i = 0; i < verb->points; ++i, ++cursor) {
      element.points[i] = {static_cast<double>(glyph.points[2 * cursor]) * scale,
                           static_cast<double>(glyph.points[2 * cursor + 1]) * scale};
    }
    path.push_back(element);
  }
  return path;
}

std::vector<QuadSegment> reverse_contour(std::vector<QuadSegment> contour) {
  // Both the list and the ends of its segments must be turned: A to B, B to C becomes C to B, B to
  // A. Control points stay put, as a quadratic is symmetric in its ends.
  std::reverse(contour.begin(), contour.end());
  for (QuadSegment& segment : contour)
    std::swap(segment.start, segment.end);
  return contour;
}

}  // namespace tarn
