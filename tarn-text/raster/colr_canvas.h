#pragma once

// The painter a COLR paint-graph walker drives: transform, clip and layer
// stacks over a small premultiplied RGBA float canvas, clip masks from
// glyph outlines and boxes, and solid and gradient fills.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-core/shape.h"
#include "tarn-text/raster/colr_layers.h"
#include "tarn-text/raster/glyph_outline_sink.h"

namespace tarn {

// x' = xx·x + xy·y + dx, y' = yx·x + yy·y + dy.
struct ColrTransform {
  float xx = 1, yx = 0, xy = 0, yy = 1, dx = 0, dy = 0;

  // this · t: t applies first.
  [[nodiscard]] ColrTransform operator*(const ColrTransform& t) const;
  [[nodiscard]] Point apply(Point p) const;
  // None when the determinant's magnitude is below 1e−12.
  [[nodiscard]] std::optional<ColrTransform> inverse() const;
  bool operator==(const ColrTransform&) const = default;
};

enum class ColrExtend : uint8_t { Pad = 0, Repeat = 1, Reflect = 2 };

struct ColrStop {
  float offset = 0;
  uint16_t palette_index = 0;
  float alpha = 1;
};

struct ColrSolid {
  uint16_t palette_index = 0;
  float alpha = 1;
};

struct ColrLinear {
  ColrExtend extend = ColrExtend::Pad;
  Point p0, p1;
  std::vector<ColrStop> stops;
};

struct ColrRadial {
  ColrExtend extend = ColrExtend::Pad;
  Point c0;
  float r0 = 0;
  Point c1;
  float r1 = 0;
  std::vector<ColrStop> stops;
};

// Angles in degrees, measured from the positive x axis of the brush space
// towards its negative y axis.
struct ColrSweep {
  ColrExtend extend = ColrExtend::Pad;
  Point center;
  float start_angle = 0, end_angle = 0;
  std::vector<ColrStop> stops;
};

using ColrBrush = std::variant<ColrSolid, ColrLinear, ColrRadial, ColrSweep>;

// The colour records of the CPAL table (blue, green, red, alpha bytes) and
// where palette 0 starts among them.
struct ColrPalette {
  std::vector<uint8_t> records;  // 4 bytes each
  uint32_t first = 0;

  // Premultiplied; black at `alpha` outside the records.
  [[nodiscard]] PremulRgba color(uint16_t index, float alpha) const;
};

// A coverage mask over the pixel box x0..x1 × y0..y1 (ends exclusive).
struct ColrClip {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<float> coverage;  // row by row, 0..1
  bool unmasked = false;        // the canvas-wide first clip only

  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] float at(int32_t x, int32_t y) const {
    return coverage[static_cast<size_t>(y - y0) * static_cast<size_t>(x1 - x0) +
                    static_cast<size_t>(x - x0)];
  }
};

// Draws a glyph's outline (font units) into the sink; false without one.
using ColrOutlines = std::function<bool(uint32_t glyph, GlyphOutlineSink& sink)>;

// Canvas pixels, y down, origin at the top-left. The first transform, clip
// and layer are never removed.
class ColrCanvas {
 public:
  ColrCanvas(uint32_t width, uint32_t height, ColrTransform base, ColrPalette palette,
             ColrOutlines outlines);

  void push_transform(const ColrTransform& t);
  void pop_transform();
  void push_glyph_clip(uint32_t glyph);
  // The box in the current glyph space.
  void push_box_clip(float x0, float y0, float x1, float y1);
  void pop_clip();
  void fill(const ColrBrush& brush);
  void fill_glyph(uint32_t glyph, const std::optional<ColrTransform>& brush_transform,
                  const ColrBrush& brush);
  void push_layer(uint8_t mode);
  void pop_layer();
  // The mode given at push is used; this one is ignored.
  void pop_layer_with_mode(uint8_t mode);

  [[nodiscard]] size_t layer_count() const { return layers_.size(); }
  [[nodiscard]] const ColrTransform& transform() const { return transforms_.back(); }
  [[nodiscard]] const ColrClip& clip() const { return clips_.back(); }
  [[nodiscard]] const ColorLayer& top_layer() const { return layers_.back(); }
  [[nodiscard]] uint32_t width() const { return width_; }
  [[nodiscard]] uint32_t height() const { return height_; }
  // The pixels fills, clips and layers have visited so far.
  [[nodiscard]] uint64_t pixel_work() const { return pixel_work_; }
  // The top layer as premultiplied RGBA bytes.
  [[nodiscard]] RgbaImage image() const;

 private:
  [[nodiscard]] ColrClip glyph_clip(uint32_t glyph);
  [[nodiscard]] ColrClip path_clip(std::span<const GlyphSegment> segments);
  void fill_through(const ColrClip& clip, const ColrTransform& brush_to_canvas,
                    const ColrBrush& brush);

  uint32_t width_, height_;
  ColrPalette palette_;
  ColrOutlines outlines_;
  std::vector<ColrTransform> transforms_;
  std::vector<ColrClip> clips_;
  std::vector<ColorLayer> layers_;
  uint64_t pixel_work_ = 0;
};

// t extended into 0..1 by the mode; NaN stays NaN.
[[nodiscard]] float extend_gradient(ColrExtend extend, float t);

}  // namespace tarn
