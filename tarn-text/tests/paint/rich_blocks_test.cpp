/*
 * Checks how runs of styled paragraphs become list markers and background ranges, using made-up
 * line boxes so that no font is needed. The helpers build stacked boxes, pass them with the
 * paragraph styles to the walker, and reduce the markers to their numbers. Expected coordinates
 * follow from the fixed 20-high lines, so a change to that height shifts the baselines and ranges
 * below.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/paint/rich_blocks.h"

namespace tarn {
namespace {

// One box per line, 20 high, `lines[i]` lines for paragraph i.
std::vector<LineBox> boxes(std::vector<int> lines) {
  // `y` runs on across paragraphs, so the boxes stack without gaps. {3, 1} gives tops 0, 20, 40,
  // 60 and baselines 15, 35, 55, 75. The last field is 1 on a paragraph's final line, here the
  // third and fourth boxes.
  std::vector<LineBox> out;
  float y = 0;
  for (int n : lines) {
    for (int i = 0; i < n; ++i, y += 20)
      out.push_back({y, y + 20, y + 15, uint8_t{i + 1 == n}});
  }
  return out;
}

std::vector<uint32_t> numbers(const RichBlocks& r) {
  std::vector<uint32_t> out;
  for (const BlockMarker& m : r.markers)
    out.push_back(m.number);
  return out;
}

constexpr BlockStyle kBulletStyle{BlockKind::BulletItem, 0};
constexpr BlockStyle kNumberStyle{BlockKind::NumberedItem, 0};
constexpr BlockStyle kNumber1{BlockKind::NumberedItem, 1};
constexpr BlockStyle kPlainStyle{BlockKind::PlainBlock, 0};
constexpr BlockStyle kQuoteStyle{BlockKind::Quote, 0};
constexpr BlockStyle kCodeStyle{BlockKind::CodeBlock, 0};

RichBlocks walk(std::vector<BlockStyle> blocks, std::vector<int> lines,
                std::vector<uint32_t> continuations = {}) {
  // The boxes get a named local so that they stay alive throughout the call below.
  std::vector<LineBox> b = boxes(lines);
  return walk_rich_text_blocks({b, blocks, continuations, 16, 0, 0, 1, 1});
}

TEST(RichBlocks, Numbering) {
  EXPECT_EQ(numbers(walk({kNumberStyle, kNumberStyle, kNumberStyle}, {1, 1, 1})),
            (std::vector<uint32_t>{1, 2, 3}));
  // A bullet between numbered items resets the count; so does a plain
  // paragraph, but not a continuation.
  EXPECT_EQ(numbers(walk({kNumberStyle, kBulletStyle, kNumberStyle}, {1, 1, 1})),
            (std::vector<uint32_t>{1, 0, 1}));
  // The plain paragraph gets no marker at all, so two numbers come back, whereas the bullet above
  // gives one numbered 0.
  EXPECT_EQ(numbers(walk({kNumberStyle, kPlainStyle, kNumberStyle}, {1, 1, 1})),
            (std::vector<uint32_t>{1, 1}));
  // The continuation list holds 1, the zero-based index of the plain paragraph, and the count goes
  // on to 2.
  EXPECT_EQ(numbers(walk({kNumberStyle, kPlainStyle, kNumberStyle}, {1, 1, 1}, {1})),
            (std::vector<uint32_t>{1, 2}));
  // The inner list counts on its own and restarts at the next inner list.
  EXPECT_EQ(
      numbers(walk({kNumberStyle, kNumber1, kNumber1, kNumberStyle, kNumber1}, {1, 1, 1, 1, 1})),
      (std::vector<uint32_t>{1, 1, 2, 2, 1}));
  // Levels 4 and above draw like level 3.
  RichBlocks deep = walk({BlockStyle{BlockKind::BulletItem, 7}}, {1});
  EXPECT_EQ(deep.markers[0].level, 3);
  EXPECT_FLOAT_EQ(deep.markers[0].indent, marker_indent(3, 16, 1));
  EXPECT_EQ(marker_number_text(12), "12.");
}

TEST(RichBlocks, OneMarkerPerItemOnItsFirstLine) {
  RichBlocks r = walk({kBulletStyle, kBulletStyle}, {3, 1});
  ASSERT_EQ(r.markers.size(), 2u);
  // The first item's lines have baselines 15, 35 and 55 and only the first gets a marker; the
  // second item starts at 60, hence 75.
  EXPECT_FLOAT_EQ(r.markers[0].baseline, 15);
  EXPECT_FLOAT_EQ(r.markers[1].baseline, 75);
  EXPECT_FLOAT_EQ(r.markers[0].indent, 23);  // round(16 x 1.45) = 23 over the 18 minimum
}

TEST(RichBlocks, QuotationsMergeAndCodeEndsThem) {
  RichBlocks r = walk({kQuoteStyle, kQuoteStyle, kCodeStyle, kPlainStyle}, {1, 2, 1, 1});
  // Three quoted lines from two paragraphs join into 0 to 60, the code line takes 60 to 80, and
  // the plain line adds no range.
  EXPECT_EQ(r.ranges,
            (std::vector<BlockRange>{{BlockKind::Quote, 0, 60}, {BlockKind::CodeBlock, 60, 80}}));
  RichBlocks none =
      walk_rich_text_blocks({{}, std::vector<BlockStyle>{kQuoteStyle}, {}, 16, 0, 10, 2, 1});
  // Even without line boxes the quotation gets a range of its own, not an empty result.
  EXPECT_EQ(none.ranges, (std::vector<BlockRange>{{BlockKind::Quote, 10, 50}}));
}

TEST(RichBlocks, BulletSizes) {
  BlockMarker m{marker_indent(0, 16, 1), 15, BlockKind::BulletItem, 0, 0};
  EXPECT_FLOAT_EQ(bullet_box(m, 0, 16, 1, 1).diameter, 5);
  EXPECT_FLOAT_EQ(bullet_box(m, 0, 16, 0.5f, 1).diameter, 3);
  BulletBox scaled = bullet_box(m, 0, 16, 1, 1.5f);
  // 1.5 times the 5 found above would be 7.5, so the last factor cannot simply multiply the
  // finished diameter.
  EXPECT_FLOAT_EQ(scaled.diameter, 6.75f);
  EXPECT_NE(scaled.left, std::round(scaled.left));
}

}  // namespace
}  // namespace tarn
