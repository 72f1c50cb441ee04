/*
 * Walks the text, or each merged monospace range, one code point at a time and records how many
 * columns each tab fills up to the next multiple of four.
 */
#include "tarn-text/layout/tab_stops.h"

#include <algorithm>

#include "platform/textlayout/unicode.h"
#include "tarn-text/layout/span_filters.h"

namespace tarn {

namespace {

// The monospace spans' ranges, sorted and merged where they overlap or touch.
std::vector<ByteSpan> monospace_ranges(std::string_view text, std::span<const TextSpan> spans) {
  std::vector<ByteSpan> ranges = flagged_span_ranges(spans, text.size());
  if (ranges.size() < 2) return ranges;
  std::sort(ranges.begin(), ranges.end(), [](ByteSpan a, ByteSpan b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<ByteSpan> merged = {ranges.front()};
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, ranges[i].end);
    } else {
      merged.push_back(ranges[i]);
    }
  }
  return merged;
}

}  // namespace

std::vector<TabStop> tab_stops(std::string_view text, std::span<const TextSpan> spans,
                               bool whole_text) {
  std::vector<ByteSpan> ranges =
      whole_text ? std::vector<ByteSpan>{{0, static_cast<uint32_t>(text.size())}}
                 : monospace_ranges(text, spans);
  std::vector<TabStop> stops;
  for (ByteSpan range : ranges) {
    // Skips ranges that clipping left empty or reversed and those that would start or end inside a
    // character.
    if (range.start >= range.end || !textlayout::is_char_boundary(text, range.start) ||
        !textlayout::is_char_boundary(text, range.end)) {
      continue;
    }
    // Columns count from the start of the range, not from the start of its line.
    uint8_t column = 0;
    for (uint32_t offset = range.start; offset < range.end;) {
      uint32_t at = offset;
      char32_t c = textlayout::next_code_point(text, offset);
      if (c == '\t') {
        // Column 5 gives 4 - 1 = 3 and column 8 a full 4. The 8-bit column may wrap without
        // changing a width, as 256 is a multiple of four.
        auto width = static_cast<uint8_t>(4 - (column & 3));
        stops.push_back({at, width});
        column = static_cast<uint8_t>(column + width);
      } else if (c == '\n') {
        column = 0;
      } else {
        column = static_cast<uint8_t>(column + 1);
      }
    }
  }
  return stops;
}

}  // namespace tarn
