// Caret steps on screen over layouts shaped with the private fonts.
#include "tarn-text/paragraphs/visual_step.h"

#include <gtest/gtest.h>

#include "platform/textlayout/queries.h"
#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

class VisualStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before the context is created, so that creation already runs with the private folder
    // in place.
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  // The returned TextRef borrows a pointer into layout_, so the next call replaces the layout and
  // ends the use of any earlier reference.
  TextRef shaped(std::string_view text, TextDirection direction = TextDirection::LeftToRight,
                 std::optional<float> width = std::nullopt) {
    ShapeRequest request;
    request.text = text;
    request.style.font_size = 16;
    request.direction = direction;
    request.max_width = width;
    layout_ = cx_->shape(request);
    return TextRef{nullptr, layout_->get()};
  }
  std::unique_ptr<TextContext> cx_;
  std::optional<TextLayout> layout_;
};

// Empty for a missing step and for a logical one alike, so comparing with an offset fails in both
// cases.
std::optional<std::uint64_t> placed(const std::optional<VisualStep>& step) {
  if (!step) return std::nullopt;
  const auto* p = std::get_if<PlacedStep>(&*step);
  return p ? std::optional<std::uint64_t>(p->offset) : std::nullopt;
}

// An empty result differs from false, so a backward step cannot be confused with no step or a
// placed one.
std::optional<bool> logical(const std::optional<VisualStep>& step) {
  if (!step) return std::nullopt;
  const auto* l = std::get_if<LogicalStep>(&*step);
  return l ? std::optional<bool>(l->forward) : std::nullopt;
}

TEST_F(VisualStepTest, LeftToRightStepsByGraphemeAndWord) {
  const TextRef text = shaped("one two");
  // After the offset the flags mean upstream side, rightward, by word and hidden text.
  EXPECT_EQ(placed(paragraphs_visual_step(text, 0, false, true, false, false)), 1u);
  EXPECT_EQ(placed(paragraphs_visual_step(text, 1, false, false, false, false)), 0u);
  EXPECT_EQ(logical(paragraphs_visual_step(text, 7, false, true, false, false)), true)
      << "off the line's end the step is left to text order";
  EXPECT_EQ(placed(paragraphs_visual_step(text, 0, false, true, true, false)), 3u)
      << "a word step stops where the word ends";
  EXPECT_TRUE(paragraphs_word_stop(text, 3)) << "and passes the gap after it";
  // A word step crosses one run at a time, here just the space from 3 to 4; paragraphs_word_stop
  // tells the end of a word from the end of a gap.
  EXPECT_EQ(placed(paragraphs_visual_step(text, 3, false, true, true, false)), 4u);
  EXPECT_FALSE(paragraphs_word_stop(text, 4));
  EXPECT_EQ(placed(paragraphs_visual_step(text, 7, false, false, true, false)), 4u);
}

// In «ab אב» the Hebrew run is drawn right to left: a b space ב א.
TEST_F(VisualStepTest, RightToLeftRunsStepInTheOrderTheyAreDrawn) {
  // Offsets count UTF-8 bytes and each Hebrew letter takes two: a is 0..1, b 1..2, the space 2..3,
  // alef 3..5 and bet 5..7.
  const TextRef text = shaped("ab \u05D0\u05D1");
  EXPECT_EQ(placed(paragraphs_visual_step(text, 5, false, true, false, false)), 3u)
      << "right from between the letters passes the alef, drawn at the right end";
  EXPECT_EQ(placed(paragraphs_visual_step(text, 5, false, false, false, false)), 7u)
      << "left passes the bet, whose left edge is the run's logical end";
  // Offset 7 is drawn at the Hebrew run's left edge, beside the space, so the step crosses the
  // space and lands before it.
  EXPECT_EQ(placed(paragraphs_visual_step(text, 7, false, false, false, false)), 2u);
  // The space's right edge is both its own end, 3, and the Hebrew run's logical end, 7; the step
  // reports 3.
  EXPECT_EQ(placed(paragraphs_visual_step(text, 2, false, true, false, false)), 3u);
}

TEST_F(VisualStepTest, ARightToLeftParagraphReversesTheLogicalFallback) {
  const TextRef text = shaped("\u05D0\u05D1\u05D2", TextDirection::RightToLeft);
  EXPECT_EQ(placed(paragraphs_visual_step(text, 0, false, false, false, false)), 2u)
      << "left from the start moves forward in the text";
  EXPECT_EQ(logical(paragraphs_visual_step(text, 0, false, true, false, false)), false)
      << "right from the start leaves the line backwards";
  EXPECT_EQ(logical(paragraphs_visual_step(text, 0, false, false, true, true)), true)
      << "words of hidden text go by text order";
}

// «aaaa bbbb» wrapped after its space: the offset 5 ends one line and
// starts the next.
TEST_F(VisualStepTest, AStepToASoftWrapStaysOnTheUpperLine) {
  const TextRef whole = shaped("aaaa bbbb");
  float wrap_at = 0;
  for (const textlayout::PlacedCluster& p : textlayout::placed_clusters(*whole.layout, 0)) {
    // The second word begins at byte 5; one pixel past its left edge leaves room for the first
    // word and the space but not for the second word.
    if (whole.layout->clusters[p.cluster].text.start == 5) wrap_at = p.x + 1;
  }
  // This replaces the layout that whole points to, so wrap_at has to be measured first.
  const TextRef wrapped = shaped("aaaa bbbb", TextDirection::LeftToRight, wrap_at);
  ASSERT_EQ(wrapped.layout->lines.size(), 2u);
  const std::optional<VisualStep> step =
      paragraphs_visual_step(wrapped, 4, false, true, false, false);
  ASSERT_TRUE(step && std::holds_alternative<PlacedStep>(*step));
  EXPECT_EQ(std::get<PlacedStep>(*step).offset, 5u);
  EXPECT_TRUE(std::get<PlacedStep>(*step).upstream) << "drawn at the end of the upper line";
  // The side decides which line offset 5 belongs to: upstream it is the upper line's end, so a
  // step right leaves that line and falls back to text order.
  EXPECT_EQ(logical(paragraphs_visual_step(wrapped, 5, true, true, false, false)), true);
  EXPECT_EQ(placed(paragraphs_visual_step(wrapped, 5, false, true, false, false)), 6u)
      << "downstream it starts the lower line";
}

}  // namespace
}  // namespace tarn
