/*
 * Draws one shape's coverage into a scratch buffer and merges that into the target. draw_shape
 * classifies the shape and picks a hairline mesh, a stroke mesh, an analytic area or the general
 * path fill, which also takes over when no stroke mesh can be built.
 */
#include "tarn-text/icon/draw.h"

#include <cmath>

#include "tarn-text/icon/area.h"
#include "tarn-text/icon/convex/hair.h"
#include "tarn-text/icon/convex/raster.h"
#include "tarn-text/icon/convex/tess.h"

namespace tarn::icon {

void composite_coverage(std::span<const uint8_t> source, float opacity, std::span<uint8_t> target) {
  const size_t count = std::min(source.size(), target.size());
  for (size_t i = 0; i < count; ++i) {
    const float scaled = std::round(static_cast<float>(source[i]) * opacity);
    // Clamped before the cast, because converting an out-of-range float to uint8_t is undefined.
    const uint8_t s = scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<uint8_t>(scaled);
    // Two layers of 128 give 128 + 128 - 64 = 192, and a source of 0 leaves the target unchanged.
    target[i] = coverage_union(s, target[i]);
  }
}

void draw_shape(const DrawShape& shape, const Matrix& m, float offset_x, float offset_y,
                uint32_t size, const StrokeStyle* stroke, bool even_odd, float opacity,
                std::span<uint8_t> scratch, std::span<uint8_t> target) {
  if (!(opacity > 0)) return;
  if (!m.within(4096, 65536)) return;
  const AreaClass cls = classify_area(shape, m, stroke);
  // The mesh builders take the matrix with the offset already in it. fill_path_area gets the plain
  // m and the offsets, since it translates for its own mesh.
  const Matrix placed = m.translated(offset_x, offset_y);
  if (const auto* hair = std::get_if<area::Hairline>(&cls)) {
    convex::hair::build_hairline_mesh(shape_segments(shape), placed, hair->width, offset_x,
                                      offset_y, size, scratch);
  } else if (std::holds_alternative<area::Tessellate>(cls) && stroke != nullptr) {
    const std::vector<PathSegment> segments = shape_segments(shape);
    if (auto mesh = convex::tess::stroke_mesh(segments, placed, stroke->width, stroke->join,
                                              stroke->miter_limit)) {
      convex::raster::cover_alpha_mesh(*mesh, {offset_x, offset_y}, size, scratch);
    } else {
      fill_path_area(shape, stroke, even_odd, m, offset_x, offset_y, size, scratch);
    }
  } else if (std::holds_alternative<area::General>(cls) ||
             std::holds_alternative<area::Tessellate>(cls)) {
    fill_path_area(shape, stroke, even_odd, m, offset_x, offset_y, size, scratch);
  } else {
    cover_analytic_area(cls, size, scratch);
  }
  composite_coverage(scratch, opacity, target);
}

}  // namespace tarn::icon
