#include <gtest/gtest.h>

#include "tarn-text/context.h"
#include "tarn-text/layout/line_breaking.h"
#include "tarn-text/layout/pretty.h"
#include "tarn-text/layout/span_builder.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

TEST(BlockIndents, UnitsBySize) {
  struct Case {
    BlockStyle block;
    float size;
    float unit;
    bool both;
  };
  const Case cases[] = {
      {{BlockKind::BulletItem, 5}, 16, 92, false},  // (3 + 1) x max(round(23.2), 18)
      {{BlockKind::NumberedItem, 0}, 10, 18, false}, {{BlockKind::Quote, 0}, 10, 14, false},
      {{BlockKind::CodeBlock, 0}, 10, 10, true},     {{BlockKind::PlainBlock, 0}, 10, 0, false},
  };
  for (const Case& c : cases) {
    BlockIndent indent = block_indent(c.block, c.size);
    EXPECT_EQ(indent.unit, c.unit);
    EXPECT_EQ(indent.both_sides, c.both);
  }
}

class Shaped : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "monospace");
  }
  TextLayout shape(std::string_view text, std::optional<float> width,
                   std::span<const BlockStyle> blocks = {}, bool pretty = false,
                   std::span<const TextSpan> spans = {}) {
    ShapeRequest r;
    r.text = text;
    r.style.font_size = 16;
    r.scale = 2;
    r.max_width = width;
    r.blocks = blocks;
    r.allow_pretty = pretty;
    r.spans = spans;
    return cx_->shape(r);
  }
  std::unique_ptr<TextContext> cx_;
};

TEST_F(Shaped, BlockIndentsShiftLinesPerParagraph) {
  std::vector<BlockStyle> blocks = {
      {BlockKind::PlainBlock, 0}, {BlockKind::BulletItem, 5}, {BlockKind::CodeBlock, 0}};
  TextLayout layout = shape("plain\nbullet\ncode", 1000.0f, blocks);
  ASSERT_EQ(layout->lines.size(), 3u);
  EXPECT_EQ(layout->lines[0].indent, 0);
  EXPECT_EQ(layout->lines[1].indent, 184);  // round(92 x 2)
  EXPECT_EQ(layout->lines[2].indent, 24);   // round(max(round(12), 10) x 2)
  // Narrower than both code indents: each code line gets the width 1.0.
  TextLayout tight =
      shape("ab\ncode", 30.0f, std::vector<BlockStyle>{{}, {BlockKind::CodeBlock, 0}});
  EXPECT_GT(tight->lines.size(), 2u);
  // Without wrapping the indents still apply.
  TextLayout unwrapped = shape("plain\nbullet\ncode", std::nullopt, blocks);
  EXPECT_EQ(unwrapped->lines[1].indent, 184);
  EXPECT_EQ(unwrapped->lines.size(), 3u);
}

TEST_F(Shaped, LineHeightRatioFollowsSpanSizes) {
  TextSpan big;
  big.font_size = 32;
  big.start = 0;
  big.end = 3;
  std::vector<TextSpan> spans = {big};
  TextLayout layout = shape("Big small", std::nullopt, {}, false, spans);
  ASSERT_EQ(layout->lines.size(), 1u);
  // 1.25 x 32 logical pixels at scale 2.
  EXPECT_EQ(layout->lines[0].metrics.bottom - layout->lines[0].metrics.top, 80);
  TextLayout plain = shape("small", std::nullopt);
  EXPECT_EQ(plain->lines[0].metrics.bottom - plain->lines[0].metrics.top, 40);
}

TEST_F(Shaped, PrettyWrappingAvoidsALoneShortWord) {
  std::string text = "one two three four five six seven eight nine ten eleven twelve x";
  auto last_line = [](const TextLayout& l) {
    return l->text.substr(l->lines.back().text.start, l->lines.back().text.size());
  };
  // The widest wrap width at which greedy breaking leaves "x" alone.
  float width = 0;
  TextLayout greedy = shape(text, std::nullopt);
  for (float w = greedy->width - 1; w > 100; w -= 4) {
    greedy = shape(text, w);
    if (last_line(greedy) == "x") {
      width = w;
      break;
    }
  }
  ASSERT_GT(width, 0);
  ASSERT_GE(greedy->lines.size(), 2u);
  TextLayout pretty = shape(text, width, {}, true);
  EXPECT_EQ(pretty->lines.size(), greedy->lines.size());
  EXPECT_NE(last_line(pretty), "x");
  EXPECT_LE(pretty->width, width);
}

TEST_F(Shaped, SyntheticBoldMarksBrushes) {
  TextSpan bold;
  bold.weight = 700;
  bold.start = 0;
  bold.end = 4;
  std::vector<TextSpan> spans = {bold};
  TextLayout layout = shape("Bold text", std::nullopt, {}, false, spans);
  // Inter is embedded up to SemiBold 600, so 700 is drawn as SemiBold
  // without synthetic bold.
  for (const textlayout::Run& run : layout->runs)
    EXPECT_EQ(layout->styles[run.style].brush & 0x8000, 0);
  std::vector<BoldRange> ranges = {{0, 9}};
  EXPECT_EQ(bold_brush_ranges(ranges, spans),
            (std::vector<BrushRange>{{0, 4, 0x8001}, {4, 9, 0x8000}}));
}

TEST(OpticalSize, Rule) {
  TextStyle style;
  style.variation_settings = "'opsz' 10";
  EXPECT_EQ(variations_with_optical_size(style, 14)[0].value, 10);
  style.variation_settings = "";
  EXPECT_EQ(variations_with_optical_size(style, 14)[0].value, 14);
  style.optical_size_mode = 2;
  style.optical_size = 0;
  style.variation_settings = "'opsz' 10, 'wght' 500";
  std::vector<VariationSetting> fixed = variations_with_optical_size(style, 14);
  ASSERT_EQ(fixed.size(), 1u);
  EXPECT_EQ(fixed[0].value, 500);
}

}  // namespace
}  // namespace tarn
