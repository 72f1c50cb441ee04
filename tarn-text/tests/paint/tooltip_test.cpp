/*
 * Checks tooltip geometry without painting: where the panel goes beside its anchor, the point it
 * scales about, and the sizes of its rows, labels and key caps. Placement and pivot tests use
 * plain numbers, so they need no fonts. The measuring tests create a text context and mostly
 * compare measured parts with each other, because label widths depend on the font. Sizes are in
 * points, and the pivot alone is given in pixels.
 */
#include <gtest/gtest.h>

#include "tarn-text/paint/tooltip.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr float kWindowW = 800, kWindowH = 600;

TEST(TooltipPlacement, SidesFlipAndClampAsTheWindowAllows) {
  TooltipStyle style = automatic_tooltip_style(false);
  struct Case {
    const char* name;
    std::array<float, 4> anchor;
    std::optional<TooltipSide> side;
    PointRect expected;
  };
  // Below starts at 120 + 6 = 126, centred at 150 - 40 = 110. Near the bottom edge 590 + 6 + 24
  // passes 600, so the panel goes to 570 - 6 - 24 = 540, keeping the gap of 6 rather than the 4 of
  // a requested Above. Left gives 300 - 4 - 80 = 216, with y centred at 110 - 12 = 98.
  const Case cases[] = {
      {"below", {100, 100, 200, 120}, TooltipSide::Below, {110, 126, 80, 24}},
      {"below flips above at the bottom edge, 6 away",
       {100, 570, 200, 590},
       TooltipSide::Below,
       {110, 540, 80, 24}},
      {"no preference behaves as below", {100, 100, 200, 120}, std::nullopt, {110, 126, 80, 24}},
      {"above, 4 away", {100, 100, 200, 120}, TooltipSide::Above, {110, 72, 80, 24}},
      {"above at the top edge falls back to below, 6 away",
       {100, 10, 200, 30},
       TooltipSide::Above,
       {110, 36, 80, 24}},
      {"left", {300, 100, 400, 120}, TooltipSide::Left, {216, 98, 80, 24}},
      {"left without room goes right", {10, 100, 60, 120}, TooltipSide::Left, {64, 98, 80, 24}},
      {"right", {300, 100, 400, 120}, TooltipSide::Right, {404, 98, 80, 24}},
      {"right without room goes left", {700, 100, 790, 120}, TooltipSide::Right, {616, 98, 80, 24}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(place_tooltip(style, c.anchor, c.side, 80, 24, kWindowW, kWindowH), c.expected)
        << c.name;
  // Room on neither side: stays left, then the margin clamp pushes it in.
  PointRect pinned =
      place_tooltip(style, {10, 100, 790, 120}, TooltipSide::Left, 80, 24, kWindowW, kWindowH);
  // Left would give 10 - 4 - 80 = -74 and right would end at 874, past the 800 window, so only the
  // margin of 4 decides.
  EXPECT_FLOAT_EQ(pinned.x, 4);
  // A window smaller than the tooltip pins it at the margin.
  EXPECT_FLOAT_EQ(place_tooltip(style, {0, 0, 10, 10}, TooltipSide::Below, 80, 24, 50, 20).y, 4);
}

TEST(TooltipPlacement, PivotFacesTheAnchor) {
  std::array<float, 4> anchor{100, 100, 200, 120};
  // No side is passed; it follows from where the panel lies relative to the anchor. At scale 2 the
  // pivot is the middle of the top edge, (150, 126) doubled.
  TooltipPivot below = tooltip_pivot({110, 126, 80, 24}, anchor, 2);
  EXPECT_EQ(below.pixels, (std::array<float, 4>{220, 252, 160, 48}));
  EXPECT_FLOAT_EQ(below.x, 300);
  EXPECT_FLOAT_EQ(below.y, 252);
  TooltipPivot above = tooltip_pivot({110, 72, 80, 24}, anchor, 1);
  // Above the anchor the bottom edge faces it: 72 + 24 = 96.
  EXPECT_FLOAT_EQ(above.y, 96);
  TooltipPivot right = tooltip_pivot({204, 98, 80, 24}, anchor, 1);
  EXPECT_FLOAT_EQ(right.x, 204);
  // Beside the anchor the pivot is halfway down the facing edge: 98 + 12 = 110.
  EXPECT_FLOAT_EQ(right.y, 110);
  TooltipPivot left = tooltip_pivot({16, 98, 80, 24}, anchor, 1);
  EXPECT_FLOAT_EQ(left.x, 96);
}

class TooltipMeasure : public ::testing::Test {
 protected:
  // Runs before each test, so every measurement starts with a context of its own.
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  std::unique_ptr<TextContext> cx_;
  TooltipStyle style_ = automatic_tooltip_style(true);
};

TEST_F(TooltipMeasure, EmptyCapIsTheLeastCapWidthAndEndsNoLabelGap) {
  TooltipLayout a = measure_tooltip(*cx_, style_, "A\x1f", 1, kWindowW);
  ASSERT_EQ(a.rows.size(), 1u);
  ASSERT_EQ(a.rows[0].caps.size(), 1u);
  EXPECT_FLOAT_EQ(a.rows[0].caps[0].width, 16);
  // With a label present, the caps' width includes the label gap of 6. The total below is then
  // label + 22 + 14, the 14 being 7 of padding on each side.
  EXPECT_FLOAT_EQ(a.rows[0].caps_width, 16 + 6);
  EXPECT_FLOAT_EQ(a.rows[0].height, 16);
  EXPECT_FLOAT_EQ(a.width, a.rows[0].label_width + 22 + 14);

  TooltipLayout caps_only = measure_tooltip(*cx_, style_,
                                            "\x1f"
                                            "Ctrl\x1f"
                                            "C",
                                            1, kWindowW);
  // A leading separator means an empty label, so no label gap is counted and only the 2 between
  // the two caps remains.
  EXPECT_FALSE(caps_only.rows[0].has_label);
  const auto& caps = caps_only.rows[0].caps;
  EXPECT_FLOAT_EQ(caps_only.rows[0].caps_width, caps[0].width + caps[1].width + 2);
}

TEST_F(TooltipMeasure, TrailingRowSeparatorAddsAnEmptyRowAndOneGap) {
  TooltipLayout one = measure_tooltip(*cx_, style_, "Copy", 1, kWindowW);
  TooltipLayout two = measure_tooltip(*cx_, style_, "Copy\x1e", 1, kWindowW);
  ASSERT_EQ(two.rows.size(), 2u);
  // The empty row has no height but still costs the row gap of 4, taking the panel from 24 to 28.
  EXPECT_FLOAT_EQ(two.rows[1].height, 0);
  EXPECT_FLOAT_EQ(two.height, one.height + 4);
  EXPECT_FLOAT_EQ(one.height, 16 + 8);
}

TEST_F(TooltipMeasure, LongLabelsWrapAtTheLimitLessTheCaps) {
  std::string words;
  for (int i = 0; i < 40; ++i)
    words += "wrapping ";
  TooltipLayout plain = measure_tooltip(*cx_, style_, words, 1, kWindowW);
  EXPECT_LE(plain.rows[0].label_width, 300);
  // One line is 16 high, so a greater height shows that the label wrapped.
  EXPECT_GT(plain.rows[0].label_height, 16);
  TooltipLayout capped = measure_tooltip(*cx_, style_,
                                         words +
                                             "\x1f"
                                             "Ctrl",
                                         1, kWindowW);
  // The caps take their width out of the 300 limit, so the label wraps earlier instead of widening
  // the panel.
  EXPECT_LE(capped.rows[0].label_width, 300 - capped.rows[0].caps_width);
  // Upper-casing can lengthen text: one letter becomes SS here, so a letter-for-letter mapping
  // would not do. The literal is split because e is a hex digit.
  EXPECT_EQ(upper_case("stra\xC3\x9F"
                       "e"),
            "STRASSE");
}

}  // namespace
}  // namespace tarn
