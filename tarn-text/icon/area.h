#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tarn-text/icon/path.h"
#include "tarn-text/icon/records.h"

// How one icon shape's area is computed, and the analytic and general fills.
namespace tarn::icon {

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

namespace area {
struct Hairline {
  float width;
};
struct Box {
  Rect rect;
};
struct BoxStroke {
  std::optional<Rect> hole;
  Rect outer;
  float half_width;
};
struct SegmentQuad {
  Point a, b, c, d;
};
struct RoundHole {
  Rect rect;
  float radius;
};
struct RoundBox {
  std::optional<RoundHole> hole;
  Rect outer;
  float radius;
};
struct Tessellate {};
struct General {};
}  // namespace area

using AreaClass = std::variant<area::Hairline, area::Box, area::BoxStroke, area::SegmentQuad,
                               area::RoundBox, area::Tessellate, area::General>;

// The kind of each edge i → (i + 1) mod 4 of a quadrilateral: 0 horizontal
// (same y, x differs), 1 vertical (same x, y differs), 2 slanted or
// degenerate. NaN compares as different.
std::array<uint8_t, 4> classify_quad_edges(std::span<const Point, 4> quad);

AreaClass classify_area(const DrawShape& shape, const Matrix& m, const StrokeStyle* stroke);
std::optional<AreaClass> classify_segment(Point p0, Point p1, LineCap cap, float h, bool uniform);

// Distance-based coverage of the Box, BoxStroke, SegmentQuad and RoundBox
// classes into an n × n mask; every byte is written.
void cover_analytic_area(const AreaClass& cls, uint32_t n, std::span<uint8_t> mask);

// General fill: builds the outline (stroked when a stroke is given) and
// rasterises it into the n × n mask, cleared first.
void fill_path_area(const DrawShape& shape, const StrokeStyle* stroke, bool even_odd,
                    const Matrix& m, float ox, float oy, uint32_t n, std::span<uint8_t> mask);

std::vector<PathSegment> shape_segments(const DrawShape& shape);

}  // namespace tarn::icon
