/*
 * Checks how items embedded in text, such as pictures, become collapsed ranges with a box on
 * either side. Metrics are worked out from the font size, the mapping turns items and metrics into
 * ranges in device pixels, and shaping then places the boxes in the layout. The last test goes
 * through a real text context and so needs the test fonts.
 */
#include "tarn-text/layout/inline_items.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// The value in the third place is what makes the item an embedded one; the link further down
// leaves it empty and gets no range.
InlineItem picture(uint32_t start, uint32_t end) {
  return InlineItem{start, end, 1, std::nullopt};
}

TEST(InlineItems, MetricsFollowTheFontSizeWithFloors) {
  const InlineItemMetrics m = inline_item_metrics(20);
  EXPECT_FLOAT_EQ(m.padding, 2.4f);
  EXPECT_FLOAT_EQ(m.box_padding, 7.2f);
  EXPECT_FLOAT_EQ(m.box_height, 19);
  EXPECT_FLOAT_EQ(m.box_offset, 4.4f);
  // Scaling 2.4 down from size 20 to size 2 would give 0.24, so the 1.5 here is a floor, and
  // likewise 3 and 2 for the other two.
  const InlineItemMetrics small = inline_item_metrics(2);
  EXPECT_EQ(small.padding, 1.5f);
  EXPECT_EQ(small.box_padding, 3.0f);
  EXPECT_EQ(small.box_offset, 2.0f);
  // A NaN size must not spread into the layout: the padding falls back to its floor and the height
  // to 0.
  const InlineItemMetrics nan = inline_item_metrics(std::nanf(""));
  EXPECT_EQ(nan.padding, 1.5f);
  EXPECT_EQ(nan.box_height, 0.0f);
}

TEST(InlineItems, OneRangePerEmbeddedItemInTextOrder) {
  struct Case {
    const char* name;
    std::vector<InlineItem> items;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
  };
  const InlineItem link{2, 4, std::nullopt, std::nullopt};
  // The text is 10 bytes long. An item that reaches beyond it is dropped, not clipped, and one
  // that starts inside the range before it is dropped too: 3 to 6 goes because 0 to 4 is taken,
  // while 6 to 9 stays.
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"two pictures", {picture(0, 3), picture(5, 8)}, {{0, 3}, {5, 8}}},
      {"an empty range", {picture(2, 2), picture(3, 6)}, {{3, 6}}},
      {"an overlap", {picture(0, 4), picture(3, 6), picture(6, 9)}, {{0, 4}, {6, 9}}},
      {"past the text", {picture(8, 12)}, {}},
      {"a link's colour run", {link, picture(5, 8)}, {{5, 8}}},
  };
  const InlineItemMetrics m = inline_item_metrics(16);
  for (const Case& c : cases) {
    const std::vector<BoxedRange> ranges = map_inline_items(c.items, "abcdefghij", m, 2);
    // Has to stop the test on a mismatch, since the loop below indexes both vectors by the same i.
    ASSERT_EQ(ranges.size(), c.ranges.size()) << c.name;
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].start, c.ranges[i].first) << c.name;
      EXPECT_EQ(ranges[i].end, c.ranges[i].second) << c.name;
      EXPECT_TRUE(ranges[i].collapse) << c.name;
      EXPECT_EQ(ranges[i].start_padding, 30u) << c.name;  // 15 px at scale 2
      EXPECT_EQ(ranges[i].box_height, 30.0f) << c.name;
      if (i > 0) {
        EXPECT_NE(ranges[i].key, ranges[i - 1].key) << c.name;
      }
    }
  }
}

TEST(InlineItems, ShapingBracketsAPictureWithBoxes) {
  testing::use_private_font_folder();
  std::unique_ptr<TextContext> cx = TextContext::create({}, "Inter", "");
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one. The picture's three bytes are 1 to 4, which is where the two boxes are expected.
  const std::string text =
      "a\xEF\xBF\xBC"
      "b";  // U+FFFC stands for the picture
  const std::vector<InlineItem> items{picture(1, 4)};
  ShapeRequest r;
  r.text = text;
  r.style.font_size = 16;
  r.scale = 1;
  const TextLayout plain = cx->shape(r);
  // The request is otherwise the same and goes to the same context, so the items alone must be
  // enough to get a different layout.
  r.inline_items = items;
  const TextLayout boxed = cx->shape(r);
  EXPECT_TRUE(plain->inline_boxes.empty());
  ASSERT_EQ(boxed->inline_boxes.size(), 2u);
  EXPECT_EQ(boxed->inline_boxes[0].index, 1u);
  EXPECT_EQ(boxed->inline_boxes[1].index, 4u);
}

}  // namespace
}  // namespace tarn
