/*
 * Moves decoration ranges from byte offsets of the whole text to those of one paragraph's shaped
 * text, where isolate marks take up extra bytes. Painting first cuts the ranges at the position,
 * then maps ranges and position alike and hands both to the callback.
 */
#include "tarn-text/paint/paragraph_ranges.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/fatal.h"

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

namespace {

// Each isolate shows as a 3-byte mark before and after its range.
uint64_t shaped_position(const ParagraphView& paragraph, uint64_t position) {
  if (position < paragraph.start)
    base::fatal(fmt::format("position {} before its paragraph at {}", position, paragraph.start));
  const uint64_t offset = position - paragraph.start;
  uint64_t marks = 0;
  if (paragraph.marks != nullptr) {
    // The marks are relative to the paragraph's start. For an isolate from 2 to 5, offset 2 stays
    // 2, offset 3 passes the opening mark and becomes 6, and offset 5 passes both and becomes 11.
    for (const auto& [start, end] : *paragraph.marks)
      marks += (start < offset ? 1 : 0) + (offset >= end ? 1 : 0);
  }
  return offset + 3 * marks;
}

}  // namespace

void paint_paragraph_ranges(std::span<const RangedDecoration> ranges,
                            const ParagraphView& paragraph, uint64_t position,
                            const LineRangePainter& paint_lines) {
  if (ranges.empty()) return;
  if (paragraph.single) {
    paint_lines(ranges, position);
    return;
  }
  // The cut is made while ranges and position still count the same text bytes. The painter is
  // called even if no range is left after it.
  std::vector<RangedDecoration> cut;
  for (const RangedDecoration& r : ranges) {
    const uint64_t end = std::min<uint64_t>(r.end, position);
    if (r.start >= end) continue;
    RangedDecoration& c = cut.emplace_back(r);
    c.end = static_cast<uint32_t>(end);
  }
  const uint64_t at = shaped_position(paragraph, position);
  paint_lines(map_ranges_into_paragraph(cut, paragraph), at);
}

}  // namespace tarn
