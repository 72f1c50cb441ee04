#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-text/style/text_style.h"
#include "tarn/el/records.h"

namespace tarn {

struct LinkPaint;

// The selected bytes of a text and the colour their glyphs take.
struct SelectedText {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  Color color;
};

// What decides the colour of each glyph of a text, in rising precedence:
// the content colour, the glyph's style run, the selection, the last span
// colour covering it, the first link record covering it that sets a text
// colour. Ranges are in displayed bytes.
struct GlyphColorRules {
  Color content;
  std::optional<SelectedText> selected;
  std::span<const StyleSpan> span_colors;
  std::span<const LinkPaint> links;
  float opacity = 1.0f;
  bool encode = false;  // the frame stores sRGB-encoded colours

  // Some glyphs may take another colour than their run's.
  [[nodiscard]] bool colors_vary() const {
    return selected || !span_colors.empty() || !links.empty();
  }
};

// The straight colour of a glyph at `offset` of style run `run` (1-based
// in `runs`; 0 or a number past them: none).
[[nodiscard]] Color glyph_item_color(const GlyphColorRules& rules, std::span<const TextSpan> runs,
                                     std::uint16_t run, std::uint64_t offset);

}  // namespace tarn
