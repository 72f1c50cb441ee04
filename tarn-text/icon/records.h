#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {

// One compiled-in icon. An icon is identified by the address of its record.
struct IconSource {
  std::string_view name;
  std::string_view svg;  // inner SVG content in user units, no enclosing svg element
  float view_size = 16.0f;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f), as SVG's matrix().
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // this × m: m is applied to points first.
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
  }
  bool all_finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
  }
  float max_linear() const {
    return std::fmax(std::fmax(std::fabs(a), std::fabs(b)), std::fmax(std::fabs(c), std::fabs(d)));
  }
  float max_translation() const { return std::fmax(std::fabs(e), std::fabs(f)); }
  // Finite, linear part within `linear` and translation within `translation`.
  bool within(float linear, float translation) const {
    return all_finite() && max_linear() <= linear && max_translation() <= translation;
  }
  Matrix translated(float dx, float dy) const { return {a, b, c, d, e + dx, f + dy}; }
  bool operator==(const Matrix&) const = default;
};

struct ShapePath {
  std::vector<PathSegment> segments;
};
struct ShapeEllipse {
  float cx, cy, rx, ry;
};
struct ShapeRoundRect {
  float radius, x0, y0, x1, y1;
};
// The geometry of one icon shape in user units.
using DrawShape = std::variant<ShapePath, ShapeEllipse, ShapeRoundRect>;

// SVG's fill-rule, stroke-linecap and stroke-linejoin.
enum class FillRule : uint8_t { NonZero = 0, EvenOdd = 1 };
enum class LineCap : uint8_t { Butt = 0, Square = 1, Round = 2 };
enum class LineJoin : uint8_t { Bevel = 0, Miter = 1, Round = 2 };

struct StrokeStyle {
  float width = 1.0f;
  float miter_limit = 4.0f;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
};

}  // namespace tarn::icon
