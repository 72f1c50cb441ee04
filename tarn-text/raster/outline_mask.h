#pragma once

// Glyph masks made on the CPU from unhinted outlines: slanted for synthetic
// oblique, moved by the subpixel phase, darkened, snapped vertically at
// small sizes, optionally flattened, filled with the non-zero rule and
// placed in the glyph atlas.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/font_data.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/outline/glyph_mask.h"
#include "tarn-text/outline/outline_path.h"
#include "tarn-text/outline/vertical_hint.h"

namespace tarn {

// The switches of the own rasteriser; they also enter the mask key.
struct GlyphRasterConfig {
  bool darkening = false;
  bool flatten_curves = true;
  bool vertical_alignment = true;
};

struct GlyphRasterRequest {
  std::span<const uint8_t> font{};  // the file's bytes
  // The owner of those bytes; when set, the thread keeps the face open for
  // the next glyph.
  textlayout::FontDataRef font_owner{};
  uint32_t face_index = 0;
  std::span<const int16_t> coords{};  // normalised, 2.14
  double darkening = 0;               // outset in pixels
  float size = 0;                     // pixels per em
  float x_offset = 0, y_offset = 0;   // inside the pixel; y downwards
  uint16_t glyph = 0;
  uint8_t oblique = 0;  // whole degrees
  // The face's identity for the alignment-metrics cache and the tops of its
  // "o" and "X" (absent: the face is not aligned).
  FaceKey face_key{};
  std::optional<textlayout::HintReference> hint_reference{};
};

// The coverage of an outline glyph by the own rasteriser; empty when there
// is nothing to draw, none when the mask would be larger than any slot.
[[nodiscard]] std::optional<GlyphMask> outline_glyph_mask(const GlyphRasterConfig& config,
                                                          VerticalMetricsCache& metrics,
                                                          const GlyphRasterRequest& request);

// The vertical hint of a face at a size with `darkening` as its upward
// shift (0 while the darkening switch is off); none unless alignment is on
// and the size is whole from 7 to 18, or when the face has no metrics.
[[nodiscard]] std::optional<HintTransform> vertical_alignment_map_for(
    const GlyphRasterConfig& config, VerticalMetricsCache& metrics, const FaceKey& face_key,
    std::span<const uint8_t> font, uint32_t face_index,
    const std::optional<textlayout::HintReference>& reference, float size, double darkening);

// Grows the glyph by b on both sides and by 2b upwards: every edge moves
// outward by b, leftward (top) edges by 2b, rightward (bottom) edges not at
// all. Contours are first turned counter-clockwise.
[[nodiscard]] std::vector<PathElement> darken_path(std::vector<PathElement> path, float b);

// Curves replaced by line segments within the mask's flatness bounds.
[[nodiscard]] std::vector<PathElement> flatten_path(std::span<const PathElement> path);

}  // namespace tarn
