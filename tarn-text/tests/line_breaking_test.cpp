/*
 * Checks line breaking from the indent rules up to finished layouts. One fixture shapes through
 * the text context, as a caller would, and covers block indents, line heights, pretty wrapping and
 * bold; the other calls the span layout builder directly, to follow the boxes around padded spans.
 * Many tests first lay the text out unwrapped, measure it, and derive from that the width for the
 * wrapped layout. This keeps them free of fixed glyph widths, but both fixtures need the private
 * font folder in place before their context is created.
 */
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
  // Levels past 3 add no further indent. A code block takes 0.75 of the size, but at least 10: at
  // size 10, 7.5 rounds to 8 and the floor applies. It is also the one kind here that is indented
  // on both sides.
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
    // Comes before the context is created, so that the context finds the test fonts and not those
    // of the machine.
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "monospace");
  }
  // Shapes at size 16 and scale 2. The font size is in logical pixels, but the width and the
  // results are in device pixels, so expected lengths are twice the logical ones.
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
  // Blocks go with paragraphs by position: the second style belongs to the text after the first
  // newline. At 1000 pixels no paragraph wraps, so line and paragraph numbers agree.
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
  // Two paragraphs on more than two lines mean that "code" was broken inside the word. Its indents
  // take 24 pixels on each side, 48 of the 30 there are, and the minimum width keeps the breaker
  // going.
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
  // Without the span the line is 1.25 x 16 x 2 = 40 high, so three larger letters raised the whole
  // line above to 80.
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
  // Starts just below the unwrapped width, where the last word is the first to drop, and narrows
  // in steps of 4. `greedy` keeps the layout of the width found, which the checks below compare
  // with.
  for (float w = greedy->width - 1; w > 100; w -= 4) {
    greedy = shape(text, w);
    if (last_line(greedy) == "x") {
      width = w;
      break;
    }
  }
  // Guards against a search that ended at 100 without a match, which would leave the width at 0.
  ASSERT_GT(width, 0);
  ASSERT_GE(greedy->lines.size(), 2u);
  TextLayout pretty = shape(text, width, {}, true);
  // Pretty wrapping has to bring a word down to join "x" without adding a line or going over the
  // width.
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
  // Calls the function directly, as the shaped text has no synthetic bold to show. The range is
  // cut at the span's end, byte 4. Bit 0x8000 marks the bold; the low part is 1 in the first span
  // and 0 where no span applies.
  std::vector<BoldRange> ranges = {{0, 9}};
  EXPECT_EQ(bold_brush_ranges(ranges, spans),
            (std::vector<BrushRange>{{0, 4, 0x8001}, {4, 9, 0x8000}}));
}

TEST(OpticalSize, Rule) {
  TextStyle style;
  // An optical size set by hand wins over the 14 passed in.
  style.variation_settings = "'opsz' 10";
  EXPECT_EQ(variations_with_optical_size(style, 14)[0].value, 10);
  style.variation_settings = "";
  EXPECT_EQ(variations_with_optical_size(style, 14)[0].value, 14);
  // In fixed mode a size of 0 turns the axis off altogether: even the 'opsz' written by hand is
  // removed, and 'wght' is the one setting left.
  style.optical_size_mode = OpticalSizeMode::Fixed;
  style.optical_size = 0;
  style.variation_settings = "'opsz' 10, 'wght' 500";
  std::vector<VariationSetting> fixed = variations_with_optical_size(style, 14);
  ASSERT_EQ(fixed.size(), 1u);
  EXPECT_EQ(fixed[0].value, 500);
}

// A layout of `text` whose `ranges` are padded spans, broken at `width`
// device pixels (none: unwrapped).
class PaddedSpans : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "monospace");
    style_.font_size = 16;
  }
  // Takes fonts and the base stack from the context but skips its shape call, so the ranges can be
  // given as they are. Whether to wrap is passed apart from the width, so the 0 that stands in for
  // a missing width is not taken as a limit.
  textlayout::Layout build(std::string_view text, std::span<const BoxedRange> ranges,
                           std::optional<float> width) {
    SpanLayoutRequest r;
    r.text = text;
    r.style = &style_;
    r.base_stack = cx_->base_stack(style_);
    r.boxed = ranges;
    r.breaking = {{}, true, style_.font_size, 1, width.has_value(), width.value_or(0), false};
    return build_span_layout(r, context_, cx_->fonts.collection, {}, nullptr);
  }
  // Has to match the ids the builder gives its boxes: bit 62 set, the key moved up by one, and the
  // lowest bit telling end from start. Key 1 gives 2^62 + 2 for the start and 2^62 + 3 for the
  // end.
  static uint64_t box_id(uint64_t key, bool end) {
    return (uint64_t{1} << 62) | (key << 1) | uint64_t{end};
  }
  // The line a box stands on, and its x there.
  static std::pair<size_t, float> place_of(const textlayout::Layout& layout, uint64_t id) {
    for (size_t l = 0; l < layout.lines.size(); ++l) {
      const textlayout::Line& line = layout.lines[l];
      for (uint32_t i = line.items.start; i < line.items.end; ++i) {
        const textlayout::LineItem& item = layout.line_items[i];
        // The kind is tested first because `index` points into inline_boxes only for a box item.
        if (item.kind == textlayout::LineItem::Kind::InlineBox &&
            layout.inline_boxes[item.index].id == id)
          return {l, item.x};
      }
    }
    // Records the failure but does not stop the test; the pair returned next only lets the caller
    // go on.
    ADD_FAILURE() << "no box " << id;
    return {0, 0};
  }
  // Different keys are needed within one text, since the box ids are built from them.
  static BoxedRange padded(uint64_t start, uint64_t end, uint64_t key) {
    BoxedRange b;
    b.start = start;
    b.end = end;
    b.key = key;
    b.start_padding = 6;
    b.end_padding = 6;
    return b;
  }

  std::unique_ptr<TextContext> cx_;
  textlayout::LayoutContext context_;
  TextStyle style_;
};

TEST_F(PaddedSpans, ASpanThatWouldWrapMovesToTheNextLineWhole) {
  const std::string_view text = "aaaa bbbb cccc dddd eeee";
  // Bytes 10 to 19 are "cccc dddd". The space between the words is a place to break, so plain
  // wrapping would leave "cccc" behind on the first line.
  const std::vector<BoxedRange> ranges = {padded(10, 19, 1)};
  const textlayout::Layout wide = build(text, ranges, std::nullopt);
  // Room for "cccc" but not for the span's end.
  const float width = place_of(wide, box_id(1, true)).second - 1.0f;
  const textlayout::Layout narrow = build(text, ranges, width);
  const auto start = place_of(narrow, box_id(1, false));
  const auto end = place_of(narrow, box_id(1, true));
  EXPECT_EQ(start.first, 1u);
  EXPECT_EQ(end.first, 1u);
  EXPECT_LT(start.second, 0.5f);
}

TEST_F(PaddedSpans, SpansWrittenBackToBackMoveTogether) {
  const std::string_view text = "aaaa xxyy zzzz";
  // The spans meet at byte 7, inside "xxyy", where no line can break. It is the second span that
  // does not fit, and moving it alone would tear the word, so the first has to go along.
  const std::vector<BoxedRange> ranges = {padded(5, 7, 1), padded(7, 14, 2)};
  const textlayout::Layout wide = build(text, ranges, std::nullopt);
  const float width = place_of(wide, box_id(2, true)).second - 1.0f;
  const textlayout::Layout narrow = build(text, ranges, width);
  EXPECT_EQ(place_of(narrow, box_id(1, false)).first, 1u);
  EXPECT_EQ(place_of(narrow, box_id(2, true)).first, 1u);
}

TEST_F(PaddedSpans, ASpanThatFitsOrStartsTheLineStaysWhereTheEngineBreaksIt) {
  const std::string_view text = "cccc dddd eeee ffff";
  // The span starts at byte 0, so its start box is already at the head of a line. The widths below
  // lie 20 pixels on either side of its measured end.
  const std::vector<BoxedRange> ranges = {padded(0, 9, 1)};
  const textlayout::Layout wide = build(text, ranges, std::nullopt);
  const float span_end = place_of(wide, box_id(1, true)).second;
  // Fits: one line holds the span.
  const textlayout::Layout fits = build(text, ranges, span_end + 20.0f);
  EXPECT_EQ(place_of(fits, box_id(1, true)).first, 0u);
  // Starts the line and wraps: moving it would gain nothing, so it stays split.
  const textlayout::Layout split = build(text, ranges, span_end - 20.0f);
  EXPECT_EQ(place_of(split, box_id(1, false)).first, 0u);
  EXPECT_EQ(place_of(split, box_id(1, true)).first, 1u);
}

}  // namespace
}  // namespace tarn
