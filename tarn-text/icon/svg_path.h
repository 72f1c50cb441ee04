#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/shape.h"

namespace tarn::icon {

// One absolute segment of an icon outline. Each tag uses the first few of the
// six floats: MoveTo/LineTo (x, y), QuadTo (x1, y1, x, y), CubicTo (x1, y1,
// x2, y2, x, y), ConicTo (w, x1, y1, x, y), Close (none).
struct PathSegment {
  enum class Tag : uint32_t {
    MoveTo = 0,
    LineTo = 1,
    QuadTo = 2,
    CubicTo = 3,
    ConicTo = 4,
    Close = 5
  };
  Tag tag = Tag::Close;
  std::array<float, 6> v{};

  static PathSegment move_to(float x, float y) { return {Tag::MoveTo, {x, y}}; }
  static PathSegment line_to(float x, float y) { return {Tag::LineTo, {x, y}}; }
  static PathSegment quad_to(float x1, float y1, float x, float y) {
    return {Tag::QuadTo, {x1, y1, x, y}};
  }
  static PathSegment cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    return {Tag::CubicTo, {x1, y1, x2, y2, x, y}};
  }
  static PathSegment conic_to(float w, float x1, float y1, float x, float y) {
    return {Tag::ConicTo, {w, x1, y1, x, y}};
  }
  static PathSegment close() { return {Tag::Close, {}}; }

  bool operator==(const PathSegment&) const = default;
};

// Reads SVG path data (SVG 1.1, 8.3 path data grammar) into absolute
// segments appended to `segments`. Stops at the first error, keeping what
// was read, as SVG prescribes; returns whether the whole text was read.
bool parse_path_data(std::string_view text, std::vector<PathSegment>& segments);

// The segments of an icon `d` attribute: whatever reads before an error.
std::vector<PathSegment> parse_icon_path_attr(std::string_view text);

// Path data "M x yL x y..." through the points, for the path parser to read
// back; a continuing polyline starts with a line instead of the move.
std::string points_to_path_data(std::span<const Point> points, bool continuing);

// Appends the SVG elliptical arc from (x0, y0) to (x, y) (SVG 1.1 F.6.5,
// endpoint to centre form) as conics of at most 120 degrees each.
void append_svg_arc(std::vector<PathSegment>& segments, float x0, float y0, float rx, float ry,
                    float rotation_deg, bool large_arc, bool sweep, float x, float y);

// Shortest decimal text that reads back as the same float, never in
// exponent form.
std::string shortest_float_text(float value);

}  // namespace tarn::icon
