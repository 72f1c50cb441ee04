#pragma once

// A text's ranged decorations seen from one paragraph of a long text.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/isolates.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

struct RangedDecoration {
  uint32_t start = 0, end = 0;  // text bytes, end exclusive
  uint32_t value = 0;
  SpanColor payload;  // such as a colour
};

// The decorations that overlap the paragraph, in their order, with their
// ranges in the paragraph's shaped text.
[[nodiscard]] std::vector<RangedDecoration> map_ranges_into_paragraph(
    std::span<const RangedDecoration> ranges, const ParagraphView& paragraph);

// Paints the ranges over the lines of a paragraph up to a byte position,
// given the ranges and the position in the paragraph's shaped text.
using LineRangePainter =
    std::function<void(std::span<const RangedDecoration> ranges, uint64_t position)>;

// Hands the text's ranges that reach the paragraph, cut at `position`, to
// the line painter in the paragraph's shaped text, with the position moved
// there too; a paragraph that is the whole text passes both unchanged.
// Nothing is painted without ranges. A position before the paragraph
// stops the program.
void paint_paragraph_ranges(std::span<const RangedDecoration> ranges,
                            const ParagraphView& paragraph, uint64_t position,
                            const LineRangePainter& paint_lines);

}  // namespace tarn
