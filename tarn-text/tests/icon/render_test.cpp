/*
 * Renders small SVG snippets to coverage masks and checks chosen pixels or the sum of the mask,
 * which shows whether something was drawn at all. Further tests call the layers below directly:
 * attribute and number parsing, transforms, and the path text or primitive that a basic shape
 * becomes. The last group covers coloured icons: the document built with a tint, the recolouring
 * of pixels, and the trimming of the picture cache by its byte total.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "tarn-text/icon/attrs.h"
#include "tarn-text/icon/render.h"
#include "tarn-text/tests/icon/compiled_icons.h"

namespace tarn::icon {
namespace {

// With the default size and view of 16, one SVG unit is one pixel, so path coordinates can be read
// as pixel positions. svg is a view; a temporary string passed by a test lives until the end of
// the full expression, which covers the rendering.
std::vector<uint8_t> mask_of(std::string_view svg, uint32_t size = 16, float view = 16) {
  const IconSource icon{"test", svg, view};
  return render_icon_mask(icon, size, static_cast<float>(size), 0, 0);
}

int total(const std::vector<uint8_t>& m) {
  return std::accumulate(m.begin(), m.end(), 0);
}
// The mask is stored row by row, so size must be the side it was rendered at.
uint8_t at(const std::vector<uint8_t>& m, int x, int y, int size = 16) {
  return m[y * size + x];
}

TEST(StaticIconRenderer, EveryCompiledInIconRendersNonEmpty) {
  for (const IconSource& icon : testing::kCompiledIcons) {
    for (uint32_t size : {12u, 16u, 20u, 24u, 32u, 48u}) {
      SCOPED_TRACE(std::string(icon.name) + " at " + std::to_string(size));
      const auto m = render_icon_mask(icon, size, static_cast<float>(size), 0, 0);
      // Stops on a wrong size, as max_element below must not be dereferenced for an empty mask.
      ASSERT_EQ(m.size(), size * size);
      // The thinnest icon (a 0.6-pixel dash at 12 pixels) still reaches 64.
      EXPECT_GT(total(m), 0);
      EXPECT_GE(*std::max_element(m.begin(), m.end()), 64);
    }
  }
}

TEST(StaticIconRenderer, LimitsAndEmptyResults) {
  // Size 0 gives an empty vector. The sum of an empty vector is 0 as well, so this case is checked
  // with empty() and the others by their total.
  EXPECT_TRUE(mask_of("<path d=\"M0 0H16V16H0Z\"/>", 0).empty());
  // The padding alone is one byte more than 262144, so the text is too long although its path is
  // valid.
  const std::string huge = "<path d=\"M0 0H16V16H0Z\"/>" + std::string(262145, ' ');
  EXPECT_EQ(total(mask_of(huge)), 0);
  EXPECT_EQ(total(mask_of("<path d=\"M0 0H16V16H0Z\"/>", 16, 0)), 0);
  EXPECT_EQ(total(mask_of("<path d=\"M0 0H16V16H0Z\"/>", 16, 5000)), 0);
  // A full-box path fills everything.
  const auto full = mask_of("<path d=\"M0 0H16V16H0Z\"/>");
  EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](uint8_t v) { return v == 255; }));
}

TEST(StaticIconRenderer, GroupOpacityAndVisibility) {
  // Two overlapping squares at group opacity 50%: 128 everywhere, no double darkening.
  const auto half =
      mask_of("<g opacity=\"50%\"><path d=\"M0 0H10V10H0Z\"/><path d=\"M4 4H14V14H4Z\"/></g>");
  // The three points lie in the first square only, in both, and in the second only. Applying 50%
  // to the squares one by one would give 1 - 0.5 * 0.5 = 0.75, or 191, at (6, 6).
  EXPECT_EQ(at(half, 2, 2), 128);
  EXPECT_EQ(at(half, 6, 6), 128);
  EXPECT_EQ(at(half, 12, 12), 128);
  // Opacity 1 or unreadable opens no layer.
  EXPECT_EQ(at(mask_of("<g opacity=\"x\"><path d=\"M0 0H10V10H0Z\"/></g>"), 2, 2), 255);
  // Hidden names hide their content; other unknown elements do too; `a` draws.
  const char* box = "<path d=\"M0 0H16V16H0Z\"/>";
  for (const char* wrapper : {"defs", "clipPath", "switch", "text"}) {
    SCOPED_TRACE(wrapper);
    EXPECT_EQ(total(mask_of(std::string("<") + wrapper + ">" + box + "</" + wrapper + ">")), 0);
  }
  EXPECT_GT(total(mask_of(std::string("<a>") + box + "</a>")), 0);
  EXPECT_GT(total(mask_of(std::string("<title>Play</title>") + box)), 0);
  EXPECT_EQ(total(mask_of(std::string("<g display=\"none\">") + box + "</g>")), 0);
  // The value is compared as it stands: with a trailing space it no longer hides the group.
  EXPECT_GT(total(mask_of(std::string("<g display=\"none \">") + box + "</g>")), 0);
  // Scale 5000 hides the shape; a stray closing tag changes nothing.
  EXPECT_EQ(total(mask_of("<path transform=\"scale(5000)\" d=\"M0 0H1V1H0Z\"/>")), 0);
  // 256 pixels at 255 each: the box is drawn in full despite the unmatched tag.
  EXPECT_EQ(total(mask_of(std::string("</g>") + box)), 256 * 255);
}

TEST(StaticIconRenderer, FillAndStrokeDefaults) {
  // Stroked only: the centre of a stroked square stays empty.
  const auto stroked = mask_of("<path d=\"M3 3H13V13H3Z\" stroke=\"currentColor\"/>");
  EXPECT_EQ(at(stroked, 8, 8), 0);
  // A stroke of the default width 1 on the edge x = 3 spans 2.5 to 3.5 and so covers half of pixel
  // column 3, about 128, which clears the bound.
  EXPECT_GT(at(stroked, 3, 8), 100);
  // Any fill but none fills it too.
  EXPECT_EQ(at(mask_of("<path d=\"M3 3H13V13H3Z\" stroke=\"currentColor\" fill=\"red\"/>"), 8, 8),
            255);
  // Inherited fill none: nothing.
  EXPECT_EQ(total(mask_of("<g fill=\"none\"><path d=\"M3 3H13V13H3Z\"/></g>")), 0);
  // Own stroke none inside a stroked group: filled.
  EXPECT_EQ(
      at(mask_of("<g stroke=\"currentColor\"><path d=\"M3 3H13V13H3Z\" stroke=\"none\"/></g>"), 8,
         8),
      255);
}

TEST(StaticIconRenderer, ElementLimits) {
  // The path is element 1025 here, and it is no longer drawn.
  std::string many;
  for (int i = 0; i < 1024; ++i)
    many += "<g/>";
  EXPECT_EQ(total(mask_of(many + "<path d=\"M0 0H16V16H0Z\"/>")), 0);
  // Pins the nesting limit from both sides: inside 64 open groups the path vanishes, inside 63 it
  // still draws. The groups are never closed, which does not keep the path from drawing.
  std::string deep;
  for (int i = 0; i < 64; ++i)
    deep += "<g>";
  EXPECT_EQ(total(mask_of(deep + "<path d=\"M0 0H16V16H0Z\"/>")), 0);
  std::string ok;
  for (int i = 0; i < 63; ++i)
    ok += "<g>";
  EXPECT_GT(total(mask_of(ok + "<path d=\"M0 0H16V16H0Z\"/>")), 0);
}

TEST(IconAttributes, Lookup) {
  const std::string_view tag = "rect width=\"10\" height=\"4\" x=\"3\" y=\"1\" rx=\"3\"";
  EXPECT_EQ(tag_attribute(tag, "x"), "3");
  // The name must match as a whole: the x in rx does not count.
  EXPECT_EQ(tag_attribute("rect rx=\"3\"", "x"), std::nullopt);
  // Only double quotes delimit a value.
  EXPECT_EQ(tag_attribute("circle r='2'", "r"), std::nullopt);
  // The two escaped bytes are a no-break space in UTF-8, which separates attributes like a plain
  // space. The second escape ends before r because r is not a hex digit.
  EXPECT_EQ(tag_attribute("circle\xC2\xA0r=\"2\"", "r"), "2");
  EXPECT_EQ(parse_px_number("2px"), 2.0f);
  // A repeated unit is still accepted, whereas a space before the unit or the number is not.
  EXPECT_EQ(parse_px_number("2pxpx"), 2.0f);
  EXPECT_EQ(parse_px_number("2 px"), std::nullopt);
  EXPECT_EQ(parse_px_number(" 2"), std::nullopt);
  // Values outside 0 to 1 are clamped, and an unreadable one counts as fully opaque.
  EXPECT_EQ(read_opacity("150%"), 1.0f);
  EXPECT_EQ(read_opacity("-3"), 0.0f);
  EXPECT_EQ(read_opacity("."), 1.0f);
  // A minus sign starts a new number, except after an e, where it belongs to the exponent.
  // Repeated commas and stray words are skipped.
  EXPECT_EQ(parse_number_list("1-2"), (std::vector<float>{1, -2}));
  EXPECT_EQ(parse_number_list("1e-2"), (std::vector<float>{0.01f}));
  EXPECT_EQ(parse_number_list("1,,2"), (std::vector<float>{1, 2}));
  EXPECT_EQ(parse_number_list("1 x 2"), (std::vector<float>{1, 2}));
}

TEST(IconAttributes, TransformsAndShapes) {
  // Applies the matrix to a point: a and b are the image of the x axis, c and d that of the y
  // axis, e and f the shift.
  auto map = [](const Matrix& m, float x, float y) {
    return std::pair{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
  };
  // The rightmost transform acts first: (1, 1) is scaled to (2, 2), then moved to (12, 2). The
  // other order would give x = 22.
  auto p = map(transform_list_matrix("translate(10) scale(2)"), 1, 1);
  EXPECT_FLOAT_EQ(p.first, 12);
  EXPECT_FLOAT_EQ(p.second, 2);
  // Relative to the centre (8, 8) the point is (0, -8); a quarter turn takes it to (8, 0), which
  // is (16, 8).
  p = map(transform_list_matrix("rotate(90 8 8)"), 8, 0);
  EXPECT_NEAR(p.first, 16, 1e-4);
  EXPECT_NEAR(p.second, 8, 1e-4);
  EXPECT_EQ(transform_list_matrix("scale()"), (Matrix{0, 0, 0, 0, 0, 0}));
  // The 9 has no partner, so it is dropped.
  EXPECT_EQ(shape_path_data("polyline points=\"0,0 4,0 4,4 9\"", "polyline"), "M0 0L4 0L4 4");
  auto rr = shape_primitive("rect width=\"10\" height=\"4\" rx=\"3\"", "rect");
  ASSERT_TRUE(rr);
  // The missing ry follows rx, and the radius 3 is cut to half the height, 2.
  EXPECT_EQ(std::get<ShapeRoundRect>(*rr).radius, 2.0f);
  // Unequal radii do not fit a primitive with a single radius.
  EXPECT_FALSE(shape_primitive("rect width=\"10\" height=\"4\" rx=\"3\" ry=\"1\"", "rect"));
  EXPECT_FALSE(shape_primitive("circle r='2'", "circle"));
  // Keywords are case-sensitive, so the capitalised one leaves the miter join in place.
  EXPECT_EQ(stroke_style_of("path stroke-linejoin=\"Round\"", {}).join, LineJoin::Miter);
}

}  // namespace
}  // namespace tarn::icon

#include "tarn-text/icon/color.h"

namespace tarn::icon {
namespace {

TEST(ColoredIcons, DocumentTintAndCache) {
  const IconSource icon{
      "two",
      R"(<path fill="#ff0000" d="M0 0H8V8H0Z"/><path fill="currentColor" d="M8 8H16V16H8Z"/>)",
      12.5f};
  const std::string doc = colored_icon_document(icon, "#0000ff");
  EXPECT_NE(doc.find("viewBox=\"0 0 12.5 12.5\""), std::string::npos);
  EXPECT_NE(doc.find("fill=\"#0000ff\""), std::string::npos);
  EXPECT_EQ(doc.find("currentColor"), std::string::npos);
  // An empty tint leaves the keyword in the document.
  EXPECT_NE(colored_icon_document(icon, "").find("currentColor"), std::string::npos);
  // Mode 1 paints the tint and keeps alpha; linear 0.5 is the sRGB byte 188.
  std::vector<uint8_t> px{255, 0, 0, 255, 0, 0, 255, 40};
  const float tint[4] = {0, 0.5f, 0, 1};
  tint_pixels(px, tint);
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 188, 0, 255, 0, 188, 0, 40}));
  // Stands for a renderer that cannot draw: its empty result must come through as no picture.
  const SvgRenderer fails = [](std::string_view, uint32_t) { return std::optional<RgbaImage>{}; };
  EXPECT_FALSE(render_colored_icon(icon, 16, "", {}, fails));

  ColoredIconCache cache;
  const IconSource* key = &icon;
  auto picture = [](uint32_t side, bool used) {
    LiveImage image;
    image.set_pixels(side, side, std::vector<uint8_t>(std::size_t{side} * side * 4));
    return ColoredIconCache::Entry{image, uint64_t{side} * side * 4, used};
  };
  cache.entries[{key, 1024, "a"}] = picture(1024, false);
  // 1024 * 1024 * 4 is exactly 4194304 bytes. At that total nothing is trimmed, even though the
  // entry is marked unused.
  cache.total_bytes = 4194304;
  trim_colored_icon_cache(cache);
  EXPECT_EQ(cache.entries.size(), 1u);
  cache.entries[{key, 16, "b"}] = picture(16, true);
  // One byte more sets off trimming: the unused entry goes and the used one stays. The total must
  // then be 1024, the size of what is left; subtracting the dropped 4194304 from this hand-set
  // value would leave 1.
  cache.total_bytes = 4194305;
  trim_colored_icon_cache(cache);
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.total_bytes, 16u * 16 * 4);
}

// The path text each basic shape stands for (SVG 2 §10 equivalent paths).
TEST(IconAttributes, ShapePathData) {
  struct Case {
    const char* tag;
    const char* name;
    const char* d;
  };
  // The text must match to the character, relative commands included. Missing coordinates count as
  // 0. For the rounded rect the radius 1.5 moves the start from x = 1 to 2.5 and shortens the
  // sides from 10 and 4 to 7 and 1. Circles and ellipses are two half arcs starting at the
  // leftmost point.
  const Case cases[] = {
      {R"(line x1="1" y1="2" x2="3.5" y2="-4")", "line", "M1 2L3.5 -4"},
      {R"(line)", "line", "M0 0L0 0"},
      {R"(rect x="1" y="2" width="10" height="4")", "rect", "M1 2h10v4h-10Z"},
      {R"(rect x="1" y="2" width="10" height="4" rx="1.5")", "rect",
       "M2.5 2h7a1.5 1.5 0 0 1 1.5 1.5v1a1.5 1.5 0 0 1 -1.5 1.5h-7a1.5 1.5 0 0 1 -1.5 -1.5v-1a1.5 "
       "1.5 0 0 1 1.5 -1.5Z"},
      {R"(circle cx="5" cy="6" r="2")", "circle", "M3 6a2 2 0 1 0 4 0a2 2 0 1 0 -4 0Z"},
      {R"(ellipse cx="5" cy="6" rx="3" ry="1.25")", "ellipse",
       "M2 6a3 1.25 0 1 0 6 0a3 1.25 0 1 0 -6 0Z"},
      {R"(polygon points="0,0 4,0 4,4")", "polygon", "M0 0L4 0L4 4Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape_path_data(c.tag, c.name), c.d) << c.tag;
  }
  EXPECT_EQ(shape_path_data("g", "g"), std::nullopt);
}

}  // namespace
}  // namespace tarn::icon
