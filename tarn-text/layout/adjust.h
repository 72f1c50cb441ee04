#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/layout.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

template <class T>
struct AdjustRange;

// A face's attributes with those of every face of its family.
struct FontAttributes {
  textlayout::FaceAttributes face;
  std::shared_ptr<const std::vector<textlayout::FaceAttributes>> family;
};

// (font id, face index) -> attributes or none, valid for one collection
// generation.
struct FontAttributeCache {
  uint64_t generation = 0;
  std::map<std::pair<uint64_t, uint32_t>, std::shared_ptr<const FontAttributes>> entries;
};

std::shared_ptr<const FontAttributes> font_attributes(FontAttributeCache& cache,
                                                      const textlayout::FontCollection& fonts,
                                                      uint64_t font_id, uint32_t face_index);

struct WeightRange {
  uint64_t start = 0, end = 0;
  float weight = 0;
  bool operator==(const WeightRange&) const = default;
};
struct BoldRange {
  uint64_t start = 0, end = 0;
  bool operator==(const BoldRange&) const = default;
};
struct LineHeightRange {
  uint64_t start = 0, end = 0;
  float line_height = 0;  // logical pixels
  bool operator==(const LineHeightRange&) const = default;
};
struct BrushRange {
  uint64_t start = 0, end = 0;
  uint16_t brush = 0;
  bool operator==(const BrushRange&) const = default;
};

// Runs whose font is not the family's best face for the weight asked get
// that face's weight pushed explicitly.
std::vector<WeightRange> synthetic_weight_ranges(FontAttributeCache& cache,
                                                 const textlayout::FontCollection& fonts,
                                                 const textlayout::Layout& layout,
                                                 std::span<const TextSpan> spans,
                                                 float style_weight);
// Beside monospace spans, runs of smaller white-space-only spans get an
// absolute line height that keeps them inside the primary font's line box,
// so that they cannot push the line taller. Ratios: the primary font's
// ascent and descent per em.
std::vector<LineHeightRange> space_span_line_heights(const textlayout::Layout& layout,
                                                     std::string_view text,
                                                     std::span<const TextSpan> spans,
                                                     const TextStyle& style, float scale,
                                                     float ascent_ratio, float descent_ratio);
// Runs asked for 600 or more in a font lighter than 600.
std::vector<BoldRange> synthetic_bold_ranges(FontAttributeCache& cache,
                                             const textlayout::FontCollection& fonts,
                                             const textlayout::Layout& layout,
                                             std::span<const TextSpan> spans, float style_weight);
// Cuts the ranges at relevant span edges; each piece gets 0x8000 with the
// number of the last relevant span over its start.
std::vector<BrushRange> bold_brush_ranges(std::span<const BoldRange> ranges,
                                          std::span<const TextSpan> spans);

}  // namespace tarn
