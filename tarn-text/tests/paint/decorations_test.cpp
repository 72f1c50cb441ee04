/*
 * Shapes short texts with a real font and checks the rectangles built for span backgrounds,
 * highlights and strikes. The fixture makes a new context for each test, and shape() turns text
 * and spans into the layout that the builders measure. Expected sizes come from that layout's own
 * advances and metrics, so the tests do not depend on exact glyph widths.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/context.h"
#include "tarn-text/paint/decorations.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

class Decorations : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  TextLayout shape(std::string_view text, std::span<const TextSpan> spans, float scale) {
    ShapeRequest r;
    r.text = text;
    r.spans = spans;
    r.scale = scale;
    r.no_wrap = true;
    return cx_->shape(r);
  }
  std::unique_ptr<TextContext> cx_;
};

// A span over the bytes from start up to but not including end; padding is in units before the
// device scale.
TextSpan background(uint32_t start, uint32_t end, SpanColor color, float padding = 0) {
  TextSpan s;
  s.start = start;
  s.end = end;
  s.background = SpanBackground{color, 0};
  s.background_padding = padding;
  return s;
}

TEST_F(Decorations, PaddedBackgroundReachesBeyondItsGlyphs) {
  std::vector<TextSpan> spans{background(0, 5, {1, 0, 0, 1}, 4)};
  TextLayout layout = shape("hello", spans, 2);
  std::vector<DecorationRect> out;
  build_span_decorations(*layout, spans, {}, 0, 2, {0, 0}, out);
  ASSERT_EQ(out.size(), 1u);
  // The padding of 4 at scale 2 is 8 pixels, so the left edge is at 0 − 8. The width spans the
  // rounded right edge, advance + 8, and the 8 pixels on the left.
  EXPECT_FLOAT_EQ(out[0].x, -8);
  EXPECT_FLOAT_EQ(out[0].width, std::round(layout->lines[0].advance + 8) + 8);
  // last_byte is inclusive: the span 0..5 ends at byte 4.
  EXPECT_EQ(out[0].last_byte, 4u);
}

TEST_F(Decorations, NeighbouringColoursAreNeverMerged) {
  std::vector<TextSpan> spans{background(0, 3, {1, 0, 0, 1}), background(3, 6, {0, 1, 0, 1})};
  TextLayout layout = shape("abcdef", spans, 1);
  std::vector<DecorationRect> out;
  build_span_decorations(*layout, spans, {}, 0, 1, {0, 0}, out);
  EXPECT_EQ(out.size(), 2u);
  // Equal colours on touching spans do join, giving one rectangle that ends at byte 5.
  std::vector<TextSpan> same{background(0, 3, {1, 0, 0, 1}), background(3, 6, {1, 0, 0, 1})};
  out.clear();
  build_span_decorations(*shape("abcdef", same, 1), same, {}, 0, 1, {0, 0}, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].last_byte, 5u);
}

TEST_F(Decorations, HighlightsCoverTheBreakOfAllButTheLastParagraph) {
  TextMeasureRequest r;
  r.text = base::Rc<std::string>::make("abc\ndef");
  r.paragraph_mode = true;
  MeasuredText m = cx_->measure_text(r, MeasureParams{true, 1, 1, 500, 0}, nullptr);
  const ParagraphList& list = *std::get<SharedParagraphs>(m);
  HighlightRange h;
  h.fill = {1, 1, 0, 0.5f};
  h.start = 0;
  // Bytes 0..7 take in both paragraphs and the line break at byte 3.
  h.end = 7;
  std::vector<DecorationRect> out;
  build_highlight_rects({&list, nullptr}, std::span(&h, 1), 7, 1, {0, 0}, -1e6f, 1e6f, out);
  ASSERT_EQ(out.size(), 2u);
  // The selected break shows as an extra quarter_height after the first line's advance; the last
  // paragraph has no break and ends at its text width.
  EXPECT_NEAR(out[0].width, list.paragraphs[0].layout->lines[0].advance + list.quarter_height, 1.0);
  EXPECT_NEAR(out[1].width, list.paragraphs[1].layout->width, 0.01);
  EXPECT_GE(out[1].y, out[0].y + out[0].height - 1);
  // Outside the band nothing is drawn.
  out.clear();
  // The band now starts at 1e5, far below both lines.
  build_highlight_rects({&list, nullptr}, std::span(&h, 1), 7, 1, {0, 0}, 1e5f, 1e6f, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(Decorations, StrikeSitsAboveTheBaseline) {
  TextLayout layout = shape("struck", {}, 1);
  StrikeRange strike{0, 6, 0, {}};
  std::vector<DecorationRect> out;
  build_strike_rects(*layout, {}, std::span(&strike, 1), {0, 0, 1, 1}, 1, {0, 0}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(out[0].y, layout->lines[0].metrics.baseline);
  EXPECT_GE(out[0].height, 1);
  // The strike names no colour of its own, so it takes the blue passed as the text colour.
  EXPECT_FLOAT_EQ(out[0].fill.b, 1);
}

}  // namespace
}  // namespace tarn
