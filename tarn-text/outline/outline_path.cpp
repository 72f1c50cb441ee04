#include "tarn-text/outline/outline_path.h"

#include <algorithm>
#include <utility>

namespace tarn {
namespace {

struct VerbShape {
  uint8_t kind;
  size_t points;
};

// The scaler numbers cubic before quadratic; paths number them the other way.
bool verb_shape(uint8_t verb, VerbShape& shape) {
  switch (verb) {
    case 0:
      shape = {PathElement::MoveTo, 1};
      return true;
    case 1:
      shape = {PathElement::LineTo, 1};
      return true;
    case 2:
      shape = {PathElement::CubicTo, 3};
      return true;
    case 3:
      shape = {PathElement::QuadTo, 2};
      return true;
    case 4:
      shape = {PathElement::Close, 0};
      return true;
    default:
      return false;
  }
}

}  // namespace

OutlineSegment oblique_outline_next_segment(outline::GlyphOutline glyph, OutlineCursor& cursor,
                                            const ObliqueShift& shift) {
  VerbShape shape{};
  const size_t point_count = glyph.points.size() / 2;
  if (cursor.verb >= glyph.verbs.size() || !verb_shape(glyph.verbs[cursor.verb], shape) ||
      point_count - cursor.point < shape.points) {
    return {};
  }
  OutlineSegment segment;
  segment.kind = glyph.verbs[cursor.verb++];
  for (size_t i = 0; i < shape.points; ++i, ++cursor.point) {
    const float x = glyph.points[2 * cursor.point];
    const float y = glyph.points[2 * cursor.point + 1];
    segment.points[i] = {x + shift.k * y + shift.e, y - shift.f};
  }
  return segment;
}

std::vector<OutlineSegment> collect_oblique_outline(outline::GlyphOutline glyph,
                                                    const ObliqueShift& shift) {
  std::vector<OutlineSegment> segments;
  OutlineCursor cursor;
  for (OutlineSegment s = oblique_outline_next_segment(glyph, cursor, shift); s.kind != kOutlineEnd;
       s = oblique_outline_next_segment(glyph, cursor, shift)) {
    segments.push_back(s);
  }
  return segments;
}

std::vector<PathElement> scaled_outline_path(outline::GlyphOutline glyph, double scale) {
  std::vector<PathElement> path;
  const size_t point_count = glyph.points.size() / 2;
  size_t cursor = 0;
  for (const uint8_t verb : glyph.verbs) {
    VerbShape shape{};
    if (!verb_shape(verb, shape) || point_count - cursor < shape.points) break;
    PathElement element;
    element.kind = shape.kind;
    for (size_t i = 0; i < shape.points; ++i, ++cursor) {
      element.points[i] = {static_cast<double>(glyph.points[2 * cursor]) * scale,
                           static_cast<double>(glyph.points[2 * cursor + 1]) * scale};
    }
    path.push_back(element);
  }
  return path;
}

std::vector<QuadSegment> reverse_contour(std::vector<QuadSegment> contour) {
  std::reverse(contour.begin(), contour.end());
  for (QuadSegment& segment : contour)
    std::swap(segment.start, segment.end);
  return contour;
}

}  // namespace tarn
