#include "tarn-text/paint/paragraph_ranges.h"

namespace tarn {

std::vector<RangedDecoration> map_ranges_into_paragraph(std::span<const RangedDecoration> ranges,
                                                        const ParagraphView& paragraph) {
  std::vector<RangedDecoration> mapped;
  for (const RangedDecoration& r : ranges) {
    auto range = display_range(paragraph, r.start, r.end);
    if (!range) continue;
    RangedDecoration& m = mapped.emplace_back(r);
    m.start = static_cast<uint32_t>(range->first);
    m.end = static_cast<uint32_t>(range->second);
  }
  return mapped;
}

}  // namespace tarn
