#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "tarn-core/color.h"

namespace tarn {

struct Point {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const Point&, const Point&) = default;
};

struct ShapeStroke {
  std::vector<Point> points;
  Color color;
  float width = 0.0f;
  bool closed = false;      // the last point joins the first
  bool round_caps = false;  // every segment capped round at both ends, else flat

  friend bool operator==(const ShapeStroke&, const ShapeStroke&) = default;
};

struct ShapeFill {
  std::vector<Point> points;  // the polygon
  Color color;

  friend bool operator==(const ShapeFill&, const ShapeFill&) = default;
};

using ShapeItem = std::variant<ShapeStroke, ShapeFill>;

// A small vector drawing in an element's coordinates: stroked polylines and
// filled polygons in drawing order.
struct Shape {
  std::vector<ShapeItem> items;

  // Appends a stroke when it has a width and at least two points; the
  // values are kept as given.
  [[nodiscard]] Shape stroke(std::vector<Point> points, bool closed, float width, bool round_caps,
                             Color color) &&;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// Indices into the polygon; edge bits mark which sides lie on its outline:
// bit 0 a–b, bit 1 b–c, bit 2 c–a.
struct Triangle {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t c = 0;
  std::uint32_t edges = 0;

  friend bool operator==(const Triangle&, const Triangle&) = default;
};

// Ear clipping for the small polygons of icons and rounded shapes; a polygon
// with holes is given as one outline bridged into each hole.
[[nodiscard]] std::vector<Triangle> triangulate_polygon(const std::vector<Point>& points);

// Keeps the part of the shape between two fractions of its stroked length;
// fills fade in as the end passes the last 8 units before them.
[[nodiscard]] Shape trim_shape(const Shape& shape, float start, float end);

}  // namespace tarn
