#pragma once

// A text's ranged decorations seen from one paragraph of a long text.

#include <cstdint>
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

}  // namespace tarn
