/*
 * Checks how decoration ranges given in bytes of the whole text are moved into one paragraph's
 * shaped text. The mapping cuts each range to the paragraph, subtracts the paragraph's start and
 * adds three bytes for each isolate mark that comes before the offset. paint_paragraph_ranges also
 * cuts at a position and hands the ranges and the moved position to a callback. A view marked
 * single skips all of this and passes its input on.
 */
#include "tarn-text/paint/paragraph_ranges.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tarn {
namespace {

using D = RangedDecoration;
using Fields = std::tuple<uint32_t, uint32_t, uint32_t, float, float, float, float>;

// Flattens each decoration into a tuple, so whole lists compare at once, payload colour included.
std::vector<Fields> fields(const std::vector<D>& ds) {
  std::vector<Fields> out;
  for (const D& d : ds)
    out.emplace_back(d.start, d.end, d.value, d.payload.r, d.payload.g, d.payload.b, d.payload.a);
  return out;
}

TEST(ParagraphRanges, DropAndRebase) {
  const SpanColor blue{0, 0, 1, 1};
  const std::vector<D> ranges{
      {0, 5, 1, blue},    // before the paragraph
      {5, 12, 2, blue},   // reaches into it
      {20, 25, 3, blue},  // starts at its end
      {15, 30, 4, {}},    // runs past its end
      {12, 14, 5, blue},  // inside
      {3, 10, 6, blue},   // ends at its start
  };
  ParagraphView plain{nullptr, 10, 20, 0, nullptr, 0, 0, 0, true, false, false};
  // For the paragraph 10..20, the range 5..12 is cut to 10..12 and becomes 0..2, and 15..30
  // becomes 5..10. Ranges that only touch an edge are dropped, and the rest keep their input
  // order.
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, plain)),
            fields({{0, 2, 2, blue}, {5, 10, 4, {}}, {2, 4, 5, blue}}));

  // An inline item at paragraph bytes 3..5 shows between two 3-byte
  // isolate marks.
  const Marks marks{{3, 5}};
  ParagraphView isolated = plain;
  isolated.marks = &marks;
  // Offset 2 lies before the isolate and stays; 4 lies inside and becomes 4 + 3 = 7; 5 lies at its
  // end, after both marks, and becomes 5 + 6 = 11.
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, isolated)),
            fields({{0, 2, 2, blue}, {11, 16, 4, {}}, {2, 7, 5, blue}}));

  // A paragraph that is the whole text keeps every range as it is.
  ParagraphView whole = plain;
  whole.single = true;
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, whole)), fields(ranges));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

struct Painted {
  // Tells a callback that never ran from one that ran with no ranges.
  bool called = false;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> ranges;
  uint64_t position = 0;
};

// Runs the painter with a callback that records what it receives, so that the cases can compare
// plain values.
Painted paint_through(std::span<const RangedDecoration> ranges, const ParagraphView& paragraph,
                      uint64_t position) {
  Painted out;
  paint_paragraph_ranges(ranges, paragraph, position,
                         [&](std::span<const RangedDecoration> mapped, uint64_t at) {
                           out.called = true;
                           for (const RangedDecoration& d : mapped)
                             out.ranges.emplace_back(d.start, d.end, d.value);
                           out.position = at;
                         });
  return out;
}

TEST(PaintParagraphRanges, CutAtThePositionAndMovedIntoTheShapedText) {
  using R = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
  const std::vector<RangedDecoration> ranges{{12, 18, 1, {}}, {14, 30, 2, {}}, {25, 28, 3, {}}};
  const Marks marks{{3, 5}};  // paragraph bytes 3..5 between two 3-byte marks
  ParagraphView plain{nullptr, 10, 30, 0, nullptr, 0, 0, 0, true, false, false};
  ParagraphView isolated = plain;
  isolated.marks = &marks;
  ParagraphView whole = plain;
  whole.single = true;
  struct Case {
    const char* what;
    // A reference, so the three views above must outlive the table.
    const ParagraphView& paragraph;
    uint64_t position;
    R ranges;
    uint64_t at;
  } cases[] = {
      {"cut at the position, the range past it dropped", plain, 20, R{{2, 8, 1}, {4, 10, 2}}, 10},
      {"a position inside the isolate counts its opening mark", isolated, 14, R{{2, 7, 1}}, 7},
      {"a position past the isolate counts both marks", isolated, 20, R{{2, 14, 1}, {7, 16, 2}},
       16},
      {"the whole text passes unchanged", whole, 20, R{{12, 18, 1}, {14, 30, 2}, {25, 28, 3}}, 20},
  };
  // With the position at 20 the plain view cuts 14..30 to 14..20, giving 4..10, and drops 25..28.
  // In the isolated view a position of 14 is paragraph byte 4, shown at 7; the range 14..30 is
  // then empty and goes away.
  for (const Case& c : cases) {
    Painted p = paint_through(ranges, c.paragraph, c.position);
    EXPECT_TRUE(p.called) << c.what;
    EXPECT_EQ(p.ranges, c.ranges) << c.what;
    EXPECT_EQ(p.position, c.at) << c.what;
  }
  // With no ranges at all the callback must not run.
  EXPECT_FALSE(paint_through({}, plain, 20).called);
}

TEST(PaintParagraphRangesDeathTest, PositionBeforeTheParagraphStops) {
  const std::vector<RangedDecoration> ranges{{12, 18, 1, {}}};
  ParagraphView plain{nullptr, 10, 30, 0, nullptr, 0, 0, 0, true, false, false};
  // The paragraph starts at 10, so position 9 would give a negative offset.
  EXPECT_DEATH(paint_through(ranges, plain, 9), "before its paragraph");
}

}  // namespace
}  // namespace tarn
