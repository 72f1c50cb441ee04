#pragma once

// A bounds-checked reader of the COLR table (OpenType 1.9.1): the version 0
// layer records and the version 1 base glyph list, layer list, clip list
// and paint tables. Every offset in a paint is resolved against the table;
// anything outside it is an error, never a read.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn-text/raster/colr_canvas.h"

namespace tarn {

struct ColrBox {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // font units
};

struct ColrLayerRecord {
  uint16_t glyph = 0;
  uint16_t palette_index = 0;
};

// Paints as the walker needs them: values in font units, angles in degrees,
// every transform format as its matrix, child paints as table offsets.
// Variable formats give their default values.
struct ColrPaintLayers {
  uint32_t first = 0;
  uint32_t count = 0;
};
struct ColrPaintGlyph {
  uint32_t child = 0;
  uint16_t glyph = 0;
};
struct ColrPaintColrGlyph {
  uint16_t glyph = 0;
};
struct ColrPaintTransform {
  uint32_t child = 0;
  ColrTransform transform;
};
struct ColrPaintComposite {
  uint32_t source = 0;
  uint8_t mode = 0;
  uint32_t backdrop = 0;
};
// Linear gradients keep the table's third point.
struct ColrPaintLinear {
  ColrExtend extend = ColrExtend::Pad;
  std::vector<ColrStop> stops;
  Point p0, p1, p2;
};
// Angles counter-clockwise from the positive x axis (font space, y up).
struct ColrPaintSweep {
  ColrExtend extend = ColrExtend::Pad;
  std::vector<ColrStop> stops;
  Point center;
  float start_angle = 0, end_angle = 0;
};
using ColrPaint =
    std::variant<ColrPaintLayers, ColrSolid, ColrPaintLinear, ColrRadial, ColrPaintSweep,
                 ColrPaintGlyph, ColrPaintColrGlyph, ColrPaintTransform, ColrPaintComposite>;

class ColrTable {
 public:
  // None unless the bytes hold a COLR header of version 0 or 1.
  static std::optional<ColrTable> read(std::span<const uint8_t> bytes);

  // The offset of a version 1 glyph's root paint.
  [[nodiscard]] std::optional<uint32_t> base_paint(uint32_t glyph) const;
  // A version 0 glyph's layers; empty when it has none.
  [[nodiscard]] std::vector<ColrLayerRecord> layers_v0(uint32_t glyph) const;
  [[nodiscard]] std::optional<ColrBox> clip_box(uint32_t glyph) const;
  // The offset of entry `index` of the layer list.
  [[nodiscard]] base::Result<uint32_t> layer_paint(uint32_t index) const;
  [[nodiscard]] base::Result<ColrPaint> paint(uint32_t offset) const;

 private:
  explicit ColrTable(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] base::Result<uint32_t> child(uint32_t paint, uint32_t field) const;

  std::span<const uint8_t> bytes_;
  uint32_t base_records_ = 0, num_base_records_ = 0;
  uint32_t layer_records_ = 0, num_layer_records_ = 0;
  uint32_t base_list_ = 0, layer_list_ = 0, clip_list_ = 0;
};

}  // namespace tarn
