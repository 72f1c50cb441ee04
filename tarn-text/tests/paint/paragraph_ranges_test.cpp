#include "tarn-text/paint/paragraph_ranges.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tarn {
namespace {

using D = RangedDecoration;
using Fields = std::tuple<uint32_t, uint32_t, uint32_t, float, float, float, float>;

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
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, plain)),
            fields({{0, 2, 2, blue}, {5, 10, 4, {}}, {2, 4, 5, blue}}));

  // An inline item at paragraph bytes 3..5 shows between two 3-byte
  // isolate marks.
  const Marks marks{{3, 5}};
  ParagraphView isolated = plain;
  isolated.marks = &marks;
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, isolated)),
            fields({{0, 2, 2, blue}, {11, 16, 4, {}}, {2, 7, 5, blue}}));

  // A paragraph that is the whole text keeps every range as it is.
  ParagraphView whole = plain;
  whole.single = true;
  EXPECT_EQ(fields(map_ranges_into_paragraph(ranges, whole)), fields(ranges));
}

}  // namespace
}  // namespace tarn
