#include "tarn-text/outline/outline_path.h"

#include <algorithm>
#include <utility>

namespace tarn {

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
  if (!verb || point_count - cursor.point < verb->points) return std::nullopt;
  ++cursor.verb;
  OutlineSegment segment;
  segment.kind = verb->verb;
  for (size_t i = 0; i < verb->points; ++i, ++cursor.point) {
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
  std::reverse(contour.begin(), contour.end());
  for (QuadSegment& segment : contour)
    std::swap(segment.start, segment.end);
  return contour;
}

std::vector<PathElement> translate_path(std::span<const PathElement> elements, double dx,
                                        double dy) {
  std::vector<PathElement> moved(elements.begin(), elements.end());
  for (PathElement& e : moved) {
    const size_t count = e.kind == PathVerb::Close     ? 0
                         : e.kind == PathVerb::QuadTo  ? 2
                         : e.kind == PathVerb::CubicTo ? 3
                                                       : 1;
    for (size_t k = 0; k < count; ++k)
      e.points[k] = {e.points[k].x + dx, e.points[k].y + dy};
  }
  return moved;
}

std::vector<FillCommand> path_to_commands(std::span<const PathElement> elements) {
  std::vector<FillCommand> commands;
  commands.reserve(elements.size());
  for (const PathElement& e : elements) {
    FillCommand c;
    size_t count = 1;
    switch (e.kind) {
      case PathVerb::MoveTo:
        c.kind = FillVerb::MoveTo;
        break;
      case PathVerb::LineTo:
        c.kind = FillVerb::LineTo;
        break;
      case PathVerb::QuadTo:
        c.kind = FillVerb::QuadTo;
        count = 2;
        break;
      case PathVerb::CubicTo:
        c.kind = FillVerb::CubicTo;
        count = 3;
        break;
      case PathVerb::Close:
        c.kind = FillVerb::Close;
        count = 0;
        break;
    }
    for (size_t k = 0; k < count; ++k) {
      c.points[2 * k] = static_cast<float>(e.points[k].x);
      c.points[2 * k + 1] = static_cast<float>(e.points[k].y);
    }
    commands.push_back(c);
  }
  return commands;
}

}  // namespace tarn
