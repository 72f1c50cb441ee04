/*
 * Checks that paragraph_span_ranges returns the non-empty spans lying wholly between lower and
 * upper, in order, with base subtracted.
 */
#include <gtest/gtest.h>

#include "tarn-text/paragraphs/keying.h"

namespace tarn {
namespace {

InlineItem item(uint32_t start, uint32_t end) {
  InlineItem i;
  i.start = start;
  i.end = end;
  return i;
}

TEST(ParagraphSpanRanges, KeepsSpansWhollyInside) {
  struct Case {
    std::vector<InlineItem> spans;
    uint64_t lower, upper, base;
    Marks ranges;
  };
  // A span crossing a bound is dropped, not clipped: with bounds 10 and 20, 5..12 disappears while
  // 14..20 touches the upper bound and becomes 4..10.
  const std::vector<Case> cases = {
      {{item(10, 20), item(30, 30), item(45, 60)}, 10, 50, 10, {{0, 10}}},
      {{item(5, 12), item(12, 14), item(14, 20), item(20, 21)}, 10, 20, 10, {{2, 4}, {4, 10}}},
      {{item(10, 50)}, 10, 50, 10, {{0, 40}}},
      {{item(10, 50)}, 10, 50, 0, {{10, 50}}},
      {{item(8, 4)}, 0, 10, 0, {}},
      {{}, 0, 10, 0, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(paragraph_span_ranges(c.spans, c.lower, c.upper, c.base), c.ranges) << "case " << i;
  }
}

}  // namespace
}  // namespace tarn
