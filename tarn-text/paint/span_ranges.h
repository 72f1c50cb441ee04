#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/render_mode.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

struct SpanPiece {
  uint64_t start = 0;
  uint64_t end = 0;
  uint16_t tag = 0;  // 0x8000 | (active span index + 1), or 0x8000 alone
  bool operator==(const SpanPiece&) const = default;
};

// Cuts every range where an active span (non-empty, setting a style
// override) begins or ends inside it; the pieces of a range tile it.
std::vector<SpanPiece> split_ranges_at_spans(std::span<const std::pair<uint64_t, uint64_t>> ranges,
                                             std::span<const TextSpan> spans);

// The contrast factor of glyph runs for the shader: 1 in the modes without
// contrast (`Grey`, `OutlineHinted` and the system rasteriser's); otherwise
// more for dark text than for light.
float text_contrast_for_color(TextRenderMode render_mode, SpanColor premultiplied);

}  // namespace tarn
