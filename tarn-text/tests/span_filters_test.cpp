/*
 * Checks the small filters that prepare style spans for layout: dropping spans without a range,
 * picking monospace ranges, picking spans that set an attribute, and collecting the positions
 * where decoration changes inside a range. Results keep the order of the input and are not sorted,
 * which the expected lists rely on.
 */
#include "tarn-text/layout/span_filters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarn {
namespace {

TextSpan span(uint32_t start, uint32_t end) {
  TextSpan s;
  s.start = start;
  s.end = end;
  return s;
}

TextSpan mono(uint32_t start, uint32_t end) {
  TextSpan s = span(start, end);
  s.monospace = true;
  return s;
}

TextSpan bold(uint32_t start, uint32_t end) {
  TextSpan s = span(start, end);
  s.weight = 700;
  return s;
}

std::vector<std::pair<uint32_t, uint32_t>> ranges_of(const std::vector<TextSpan>& spans) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const TextSpan& s : spans)
    out.emplace_back(s.start, s.end);
  return out;
}

TEST(SpanFilters, SpansWithRangeDropsEmptyAndReversed) {
  const std::vector<TextSpan> spans{span(0, 3), span(3, 3), bold(5, 2), bold(4, 9)};
  EXPECT_EQ(ranges_of(spans_with_range(spans)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {4, 9}}));
}

TEST(SpanFilters, FlaggedRangesAreMonospaceClippedToText) {
  // The first span is cut at the text length 12, the bold one is not monospace and the one from 2
  // to 2 is empty. The span at 1 stays after the one at 8.
  const std::vector<TextSpan> spans{mono(8, 20), bold(0, 4), mono(2, 2), mono(1, 5)};
  EXPECT_EQ(flagged_span_ranges(spans, 12), (std::vector<ByteSpan>{{8, 12}, {1, 5}}));
  EXPECT_TRUE(flagged_span_ranges({}, 12).empty());
}

TEST(SpanFilters, DecoratedSpansSetAnAttribute) {
  TextSpan coloured = span(0, 4);
  coloured.color = SpanColor{1, 0, 0, 1};  // paint only: no decoration
  TextSpan underlined = span(2, 6);
  underlined.underline = SpanUnderline{};
  TextSpan italic = span(1, 2);
  italic.italic = true;
  const std::vector<TextSpan> spans{coloured, bold(3, 3), underlined, span(0, 9), italic};
  const std::vector<const TextSpan*> decorated = decorated_spans(spans);
  // Compares addresses: the result points into the given vector, which must therefore outlive it
  // and must not reallocate. The span from 0 to 9 sets nothing and the one from 3 to 3 is empty,
  // so both are left out.
  EXPECT_EQ(decorated, (std::vector<const TextSpan*>{&spans[2], &spans[4]}));
}

TEST(SpanFilters, DecorationBoundariesStrictlyInside) {
  const std::vector<TextSpan> spans{bold(5, 15), bold(10, 20), bold(12, 14), bold(14, 30)};
  const std::vector<const TextSpan*> one{&spans[0]};
  // The start at 5 lies before the range, so only the end at 15 counts.
  EXPECT_EQ(decoration_boundaries_inside(10, 20, {}, one, {}), (std::vector<uint64_t>{15}));

  // Leading positions first, then each span's start and end, then trailing
  // ones; the ends of the range are left out and duplicates stay.
  const std::vector<const TextSpan*> all = decorated_spans(spans);
  const std::vector<uint64_t> leading{10, 11, 14}, trailing{19, 20, 25};
  // From the leading list 11 and 14 remain, the spans give 15, then 12 and 14, then 14 again, and
  // the trailing list gives 19.
  EXPECT_EQ(decoration_boundaries_inside(10, 20, leading, all, trailing),
            (std::vector<uint64_t>{11, 14, 15, 12, 14, 14, 19}));
  // No whole position lies strictly between 10 and 11.
  EXPECT_TRUE(decoration_boundaries_inside(10, 11, leading, all, trailing).empty());
}

}  // namespace
}  // namespace tarn
