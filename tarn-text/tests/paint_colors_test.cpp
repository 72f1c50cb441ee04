/*
 * Pins down how linear-light colours turn into a darkening level, a luminance class and hex text,
 * and how those values are tabulated for a text and its spans. The single-colour functions are
 * checked against fixed numbers and over all byte values. They then serve as the reference for the
 * tables, where entry 0 is the text's own colour and entry n belongs to the nth span. One table
 * object is refilled in place for text after text, so the later tests look for values left over
 * from an earlier fill.
 */
#include <gtest/gtest.h>

#include "tarn-text/paint_colors.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "tarn-core/color.h"

namespace tarn {
namespace {

TEST(PaintColors, ClassesOfBlackWhiteAndGrey) {
  EXPECT_EQ(darkening_level({0, 0, 0, 1}), 0);
  EXPECT_EQ(darkening_level({1, 1, 1, 1}), 4);
  EXPECT_EQ(darkening_level({0.5f, 0.5f, 0.5f, 1}), 2);
  // A channel above 1 counts as 1, so this gives the same level as white.
  EXPECT_EQ(darkening_level({2, 2, 2, 1}), 4);
  EXPECT_EQ(luminance_class({0, 0, 0, 1}), 0);
  EXPECT_EQ(luminance_class({1, 1, 1, 1}), 7);  // (54 + 183 + 19) x 255 >> 13
  // Alpha leaves no trace in the hex text: half-transparent red is still written as full red.
  EXPECT_EQ(icon_color_hex({1, 0, 0, 0.5f}), "#ff0000");
  EXPECT_EQ(icon_color_hex({0.5f, 0.2158605f, 0, 1}), "#bc8000");
}

TEST(PaintColors, LuminanceClassesOfGreysAndClampedChannels) {
  struct Case {
    SpanColor color;
    uint8_t expected;
  };
  // The weights 54, 183 and 19 add up to 256, so a grey of byte g has class g * 256 >> 13, which
  // is g / 32 rounded down. Byte 118 gives 3, and 128 is the first byte to give 4.
  const Case cases[] = {
      {{0.18f, 0.18f, 0.18f, 1}, 3},        // sRGB byte 118
      {{0.2159f, 0.2159f, 0.2159f, 1}, 4},  // sRGB byte 128
      {{1.5f, 1.5f, 1.5f, 1}, 7},
      {{-0.2f, -0.2f, -0.2f, 1}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(luminance_class(c.color), c.expected) << c.color.r;
}

// Every sRGB byte, decoded to linear light, encodes back to itself: the hex
// text and the luminance class see the bytes the colour was written with.
TEST(PaintColors, EncodedBytesRoundTripEveryByte) {
  for (int i = 0; i < 256; ++i) {
    // The offsets keep the three channels different in each round, so two swapped channels would
    // show, while green and blue still pass through all 256 bytes.
    const int g = (i + 85) % 256, b = (i + 170) % 256;
    const SpanColor c{srgb_byte_to_linear(static_cast<unsigned char>(i)),
                      srgb_byte_to_linear(static_cast<unsigned char>(g)),
                      srgb_byte_to_linear(static_cast<unsigned char>(b)), 1};
    EXPECT_EQ(icon_color_hex(c), fmt::format("#{:02x}{:02x}{:02x}", i, g, b));
    EXPECT_EQ(luminance_class(c), (54 * i + 183 * g + 19 * b) >> 13) << i;
  }
}

TEST(PaintColors, TablesFollowTheSpanList) {
  TextSpan coloured, plain;
  coloured.start = 0;
  coloured.end = 4;
  coloured.color = SpanColor{1, 1, 1, 1};
  plain.start = 2;
  plain.end = 6;
  std::vector<TextSpan> spans{coloured, plain};
  PaintColorTables t;
  refill_paint_color_tables(t, {0, 0, 0, 1}, spans);
  // The span without a colour takes the text's own level, hence the 0 at the end.
  EXPECT_EQ(t.darkening_levels, (std::vector<uint8_t>{0, 4, 0}));
  EXPECT_EQ(t.luminance_classes, (std::vector<uint8_t>{0, 7, 0}));
  // The last number of a run is the span's position plus one, which is also its entry in both
  // tables. The uncoloured span makes no run.
  EXPECT_EQ(t.runs, (std::vector<StyleRange>{{0, 4, 1}}));
}

// Tables written over the last text's hold the next text's entries alone.
TEST(PaintColors, RefilledTablesForgetTheLastText) {
  TextSpan coloured;
  coloured.start = 0;
  coloured.end = 4;
  coloured.color = SpanColor{1, 1, 1, 1};
  const std::vector<TextSpan> spans{coloured, coloured};
  PaintColorTables t;
  refill_paint_color_tables(t, {0, 0, 0, 1}, spans);
  // The first fill left three entries and a text without spans needs one, so the vectors have to
  // shrink as well as be overwritten.
  refill_paint_color_tables(t, {1, 1, 1, 1}, {});
  EXPECT_EQ(t.darkening_levels, (std::vector<uint8_t>{4}));
  EXPECT_EQ(t.luminance_classes, (std::vector<uint8_t>{7}));
  EXPECT_TRUE(t.runs.empty());
}

// Tables refilled text after text, in colours met before and new ones,
// hold each colour's own levels.
TEST(PaintColors, RefilledTablesMatchFreshOnesColourAfterColour) {
  const SpanColor black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.2159f, 0.2159f, 0.2159f, 1};
  const SpanColor faded_white{1, 1, 1, 0.25f}, bright{1.5f, 1.5f, 1.5f, 1};
  auto span_of = [](std::optional<SpanColor> color) {
    TextSpan span;
    span.start = 0;
    span.end = 2;
    span.color = color;
    return span;
  };
  struct Text {
    SpanColor color;
    std::vector<TextSpan> spans;
  };
  const std::vector<Text> texts{
      {black, {}},
      {black, {span_of(white), span_of(std::nullopt)}},
      {white, {span_of(black), span_of(white)}},
      {faded_white, {}},
      {grey, {span_of(grey), span_of(bright)}},
      {bright, {span_of(std::nullopt), span_of(black)}},
      {black, {}},
  };
  // Carried through all the texts on purpose: a level remembered for the wrong colour would turn
  // up in a later round.
  PaintColorTables reused;
  for (size_t i = 0; i < texts.size(); ++i) {
    const Text& text = texts[i];
    std::vector<uint8_t> darkening{darkening_level(text.color)};
    std::vector<uint8_t> luminance{luminance_class(text.color)};
    for (const TextSpan& span : text.spans) {
      darkening.push_back(span.color ? darkening_level(*span.color) : darkening[0]);
      luminance.push_back(span.color ? luminance_class(*span.color) : luminance[0]);
    }
    refill_paint_color_tables(reused, text.color, text.spans);
    EXPECT_EQ(reused.darkening_levels, darkening) << i;
    EXPECT_EQ(reused.luminance_classes, luminance) << i;
  }
}

}  // namespace
}  // namespace tarn
