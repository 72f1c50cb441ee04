/*
 * Checks the small rules behind painted text content against worked values: raster scale, pixel
 * snapping, glyph colour, link records and offsets around an ellipsis. Inputs are built by hand as
 * plain values, without a runtime. The rules meet in the links: link_paint_records picks a style
 * from the pointer and focus state, fits the range to the elided text, and yields the LinkPaint
 * type that glyph_item_color reads as its last layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/content/glyph_colors.h"
#include "tarn/runtime/paint/content/links.h"
#include "tarn/runtime/paint/content/placement.h"

namespace tarn {
namespace {

TEST(ContentRasterScale, ModesAndTheFallbackToOne) {
  struct Case {
    const char* what;
    RasterMode mode;
    float scale;
    float fixed;
    bool frame_scaled;
    float expected;
  } cases[] = {
      {"follows the node", RasterMode::FollowScale, 2.0f, 1, false, 2.0f},
      {"above 4 falls back to 1, not 4", RasterMode::FollowScale, 5.0f, 1, false, 1.0f},
      {"below 1/16 falls back to 1", RasterMode::FollowScale, 0.05f, 1, false, 1.0f},
      {"quarter octaves at or below", RasterMode::Quantized, 1.3f, 1, false, std::exp2(0.25f)},
      {"quantised 2 stays 2", RasterMode::Quantized, 2.0f, 1, false, 2.0f},
      {"fixed", RasterMode::Fixed, 1.3f, 3.0f, false, 3.0f},
      {"fixed past 4 falls back", RasterMode::Fixed, 1.0f, 4.5f, false, 1.0f},
      {"frame-scaled content", RasterMode::FollowScale, 2.0f, 1, true, 1.0f},
  };
  for (const Case& c : cases) {
    ContentPaintCx cx;
    cx.raster_mode = c.mode;
    cx.scale = c.scale;
    cx.fixed_raster_scale = c.fixed;
    cx.frame_scaled = c.frame_scaled;
    EXPECT_FLOAT_EQ(content_raster_scale(cx), c.expected) << c.what;
  }
}

// The second argument is the motion part already contained in the first. Rounding the total of
// 10.4 would give 10 in all three cases; rounding the parts apart gives 10 + 1 = 11 in the third.
TEST(ContentSnap, StaticAndMotionPartsRoundApart) {
  EXPECT_EQ(snap_coordinate(10.4f, 0.0f), 10.0f);
  EXPECT_EQ(snap_coordinate(10.4f, 0.3f), 10.0f);  // 10.1 → 10, 0.3 → 0
  EXPECT_EQ(snap_coordinate(10.4f, 0.6f), 11.0f);  // 9.8 → 10, 0.6 → 1
  ContentPaintCx cx;
  EXPECT_TRUE(snaps_content(cx));
  // Moving content isn't snapped, so its fraction is kept as a shift: 10.25 leaves 0.25, while the
  // 0.01 of 20.01 is under 1/64 (about 0.0156) and becomes 0.
  cx.moving = true;
  EXPECT_FALSE(snaps_content(cx));
  cx.box_min = {10.25f, 20.01f};
  // A part under 1/64 of a pixel is no shift.
  EXPECT_EQ(subpixel_shift(cx), (std::array<float, 2>{0.25f, 0.0f}));
}

const Color kRuleInk{0.1f, 0.1f, 0.1f, 1};
const Color kRunRed{1, 0, 0, 1};
const Color kSelected{0, 0, 1, 1};
const Color kOverride{0, 1, 0, 1};
const Color kLater{0, 0.5f, 0, 1};
const Color kLink{1, 1, 0, 1};

// Run numbers count from 1, with 0 for no run, so run 1 reads runs[0]. The number alone picks the
// run: offset 30 lies outside runs[0], yet run 1 still gives red there.
TEST(GlyphItemColor, EachRuleReplacesTheOnesBefore) {
  std::vector<TextSpan> runs(2);
  runs[0].start = 0, runs[0].end = 20;
  runs[0].color = SpanColor{1, 0, 0, 1};
  runs[1].start = 20, runs[1].end = 40;  // sets no colour
  // Overlaps are settled in opposite ways: at offset 12 both spans cover and the later one wins,
  // but at offset 15 two coloured links cover and the earlier one wins.
  std::vector<StyleSpan> spans{{kOverride, 10, 30}, {kLater, 12, 14}};
  std::vector<LinkPaint> links(3);
  links[0].start = 0, links[0].end = 40;  // no text colour: never decides
  links[1].start = 13, links[1].end = 16, links[1].text_color = kLink;
  links[2].start = 13, links[2].end = 20, links[2].text_color = kRuleInk;
  GlyphColorRules rules{.content = kRuleInk,
                        .selected = SelectedText{5, 15, kSelected},
                        .span_colors = spans,
                        .links = links,
                        .opacity = 1,
                        .encode = false};
  struct Case {
    const char* what;
    std::uint16_t run;
    std::uint64_t offset;
    Color expected;
  } cases[] = {
      {"(a) no run: the content colour", 0, 2, kRuleInk},
      {"(a) a run that sets none", 2, 35, kRuleInk},
      {"(a) a run number past the list is ignored", 9, 2, kRuleInk},
      {"(b) the run's colour", 1, 2, kRunRed},
      {"(c) the selection over the run", 1, 6, kSelected},
      {"(d) a span colour over the selection", 1, 11, kOverride},
      {"(d) the last span that covers wins", 1, 12, kLater},
      {"(e) the first link that sets a colour wins", 1, 13, kLink},
      {"(e) links come last", 1, 15, kLink},
      {"(e) past the first link the second", 1, 17, kRuleInk},
      {"end of the selection is outside", 1, 30, kRunRed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glyph_item_color(rules, runs, c.run, c.offset), c.expected) << c.what;
}

// A record is made when the state yields something to paint. Focus takes the focus style, or the
// hover style if there is none; if that sets no colour, an underline marks the focus in the colour
// of the run holding the link's start. Start 5 lies in the run from 4 to 9 and gives red; start 0
// lies outside it.
TEST(LinkPaintRecords, StylePrecedenceAndTheFocusUnderline) {
  const LinkStyle hover{.text_color = kLink,
                        .background = std::nullopt,
                        .border = std::nullopt,
                        .underline = std::nullopt,
                        .border_width = 0};
  const LinkStyle pressed{.text_color = kSelected,
                          .background = kOverride,
                          .border = std::nullopt,
                          .underline = std::nullopt,
                          .border_width = 0};
  const LinkStyle empty{};
  auto link = [](std::uint32_t start, std::uint32_t end, std::optional<LinkStyle> h,
                 std::optional<LinkStyle> p, std::optional<LinkStyle> f) {
    TextLink l;
    l.start = start, l.end = end;
    l.hover_style = h, l.pressed_style = p, l.focus_style = f;
    return l;
  };
  std::vector<TextSpan> runs(1);
  runs[0].start = 4, runs[0].end = 9, runs[0].color = SpanColor{1, 0, 0, 1};
  struct Case {
    const char* what;
    TextLink link;
    // Indices of the hovered, pressed and focused link, in that order. A case has one link, so a
    // set entry is 0.
    HoveredLinks state;
    std::optional<Color> text, background, underline;
    bool record;
  } cases[] = {
      {"hovered and pressed: the pressed style",
       link(0, 3, hover, pressed, {}),
       {0, 0, {}},
       kSelected,
       kOverride,
       {},
       true},
      {"pressed without a pressed style: the hover style",
       link(0, 3, hover, {}, {}),
       {0, 0, {}},
       kLink,
       {},
       {},
       true},
      {"hovered", link(0, 3, hover, pressed, {}), {0, {}, {}}, kLink, {}, {}, true},
      {"not hovered, pressed or focused", link(0, 3, hover, pressed, hover), {}, {}, {}, {}, false},
      {"hovered with no colours set", link(0, 3, empty, {}, {}), {0, {}, {}}, {}, {}, {}, false},
      {"focused without styles: underlined in the run colour at its start",
       link(5, 8, {}, {}, {}),
       {{}, {}, 0},
       {},
       {},
       kRunRed,
       true},
      {"focused outside runs: underlined in the text colour",
       link(0, 3, {}, {}, empty),
       {{}, {}, 0},
       {},
       {},
       kRuleInk,
       true},
      {"focused: the hover style stands in for the focus style",
       link(0, 3, hover, {}, {}),
       {{}, {}, 0},
       kLink,
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    std::vector<TextLink> links{c.link};
    std::vector<LinkPaint> out = link_paint_records(links, c.state, runs, kRuleInk, std::nullopt);
    ASSERT_EQ(out.size(), c.record ? 1u : 0u) << c.what;
    if (!c.record) continue;
    EXPECT_EQ(out[0].text_color, c.text) << c.what;
    EXPECT_EQ(out[0].background, c.background) << c.what;
    EXPECT_EQ(out[0].underline, c.underline) << c.what;
    EXPECT_EQ(out[0].box_padding, 2.0f) << c.what;
  }
}

// The shown text has 2 + 3 + 2 = 7 bytes. Offsets past the cut lose 6 and gain 3, so 9 becomes 6.
// Inside the cut a start goes behind the ellipsis (5) and an end goes before it (2), so a partly
// hidden range leaves the ellipsis out.
TEST(ElidedOffset, LinksAroundTheEllipsis) {
  // "abcdefghij" shown as "ab…ij": bytes [2, 8) stand behind three bytes.
  const std::optional<ByteRange> cut = ByteRange{2, 8};
  struct Case {
    std::uint32_t offset;
    bool end;
    std::uint32_t expected;
  } cases[] = {
      {1, false, 1}, {2, false, 5}, {5, false, 5}, {5, true, 2}, {8, true, 5}, {9, false, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(elided_offset(c.offset, cut, c.end), c.expected) << c.offset << " " << c.end;
  // Bytes 4 to 6 alone would map to start 5 and end 2, a reversed range. The result is an empty
  // range instead, and the hovered link still gets its record.
  TextLink inside;
  inside.start = 4, inside.end = 6;
  inside.hover_style = LinkStyle{.text_color = kLink,
                                 .background = std::nullopt,
                                 .border = std::nullopt,
                                 .underline = std::nullopt,
                                 .border_width = 0};
  std::vector<TextLink> links{inside};
  std::vector<LinkPaint> out = link_paint_records(links, {0, {}, {}}, {}, kRuleInk, cut);
  ASSERT_EQ(out.size(), 1u);
  // Wholly hidden: it starts after the ellipsis and its end is raised to it.
  EXPECT_EQ(out[0].start, 5u);
  EXPECT_EQ(out[0].end, 5u);
}

}  // namespace
}  // namespace tarn
