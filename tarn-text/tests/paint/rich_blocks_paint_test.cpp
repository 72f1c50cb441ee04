/*
 * Paints list markers, quotation bars and code backgrounds for hand-made line layouts and checks
 * the resulting instance records. input() describes one paint into the fixture's list_, and a test
 * changes the fields it is about before calling paint_rich_text_blocks. Markers and bars are
 * compared with worked numbers, while number glyphs are compared with the same text shaped through
 * the same context and style. That context is shared by the whole suite, so a test that changes
 * its settings must put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/textlayout/layout.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/rich_blocks.h"
#include "tarn-text/tests/paint/paint_fakes.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// One 20-pixel line per entry of `lines`, baseline 15 below its top; the
// last line of each paragraph ends in a hard break.
textlayout::Layout lines_of(std::vector<int> lines, float width = 120) {
  textlayout::Layout layout;
  float y = 0;
  for (int n : lines) {
    // y runs on across entries, so paragraphs stack without gaps. For example, {2, 1} gives lines
    // at 0, 20 and 40, with hard breaks after the second and third.
    for (int i = 0; i < n; ++i, y += 20) {
      textlayout::Line line;
      line.metrics.top = y;
      line.metrics.baseline = y + 15;
      line.metrics.bottom = y + 20;
      if (i + 1 == n) line.break_reason = textlayout::BreakReason::Explicit;
      layout.lines.push_back(line);
    }
  }
  layout.width = width;
  layout.height = y;
  return layout;
}

// The second field is the nesting level, counted from 0.
constexpr BlockStyle kBullet0{BlockKind::BulletItem, 0};
constexpr BlockStyle kNumber0{BlockKind::NumberedItem, 0};
constexpr BlockStyle kQuote{BlockKind::Quote, 0};
constexpr BlockStyle kCode{BlockKind::CodeBlock, 0};
constexpr BlockStyle kPlain{BlockKind::PlainBlock, 0};

// Records hold their kind as a float in params.y, so the kind is converted once here for
// comparison.
constexpr float kGlyph = static_cast<float>(InstanceKind::Glyph);

class RichBlocksPaint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::use_private_font_folder();
    // Created once for the suite, so glyph masks made by one test may still be in the atlas during
    // the next.
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  static void TearDownTestSuite() { cx_.reset(); }

  void SetUp() override { style_.font_size = 16; }

  // Text at (10, 100), content box 5..305, red text, device scale 1, at rest.
  RichTextBlocksPaint input(const textlayout::Layout& layout,
                            const std::vector<BlockStyle>& blocks) {
    // The records go into list_, which a test clears before it paints a second time. The layout is
    // held by pointer, so it must outlive the paint call.
    return {.display_list = list_,
            .context = *cx_,
            .images = nullptr,
            .quads = quads_,
            .style = style_,
            .blocks = blocks,
            .text = TextRef{nullptr, &layout},
            .origin_x = 10,
            .origin_y = 100,
            .content_left = 5,
            .content_right = 305,
            .text_color = {1, 0, 0, 1}};
  }

  // The glyph ids of a shaped counter text.
  std::vector<float> glyph_ids(std::string_view text) {
    // Uses the fixture's style, as the painted markers do, since glyph ids can be compared only
    // within the same font.
    ShapeRequest request;
    request.text = text;
    request.style = style_;
    request.no_wrap = true;
    std::vector<float> ids;
    for (const textlayout::Glyph& g : cx_->shape(request)->glyphs)
      ids.push_back(static_cast<float>(g.id));
    return ids;
  }

  // The glyph of every glyph record, by the mask its atlas slot holds.
  std::vector<float> painted_glyph_ids() const {
    std::vector<float> ids;
    for (const Instance& r : list_) {
      if (r.params.y != kGlyph) continue;
      const auto mask = fakes::atlas_mask_of(*cx_, r);
      // A glyph whose mask is not found becomes −1 instead of being skipped, so the comparison
      // fails at its place and later ids do not shift.
      ids.push_back(mask ? static_cast<float>(mask->first.glyph) : -1);
    }
    return ids;
  }

  // Gives the counter's whole layout, for tests that need its width, ascent and glyph offsets to
  // work out where it should land.
  TextLayout number_text(std::string_view text) {
    ShapeRequest request;
    request.text = text;
    request.style = style_;
    request.no_wrap = true;
    return cx_->shape(request);
  }

  static inline std::unique_ptr<TextContext> cx_;
  std::vector<Instance> list_;
  std::vector<GlyphQuad> quads_;
  TextStyle style_;
};

TEST_F(RichBlocksPaint, BulletRecordAtRest) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kBullet0};
  RichTextBlocksPaint in = input(layout, blocks);
  in.subpixel_x = 0.25f;
  in.subpixel_y = 0.5f;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 1u);
  Instance expected;
  // left round(10 + 23 − 7 − 5), top round(115 − 0.34 × 16 − 2.5), then the
  // subpixel offset; the marker colour is the text colour at alpha 0.68.
  expected.rect = {21.25f, 107.5f, 5, 5};
  // Half the diameter of 5 on each corner makes the square a circle.
  expected.radii = {2.5f, 2.5f, 2.5f, 2.5f};
  expected.fill = {0.68f, 0, 0, 0.68f};
  expected.params = {0, 0, 0, 1};
  expected.clip = kUnboundedClip;
  // Comparing the whole record also checks that the fields not set above keep their defaults.
  EXPECT_EQ(list_[0], expected);
}

TEST_F(RichBlocksPaint, BulletSizeAlphaAndCornersPerLevel) {
  textlayout::Layout layout = lines_of({1});
  struct Case {
    uint8_t level;
    float scale;
    float diameter, radius, alpha;
  };
  // Level 1 keeps the size and shape of level 0 and fades to 0.68 × 0.65 = 0.442. At scale 2 the
  // square's corner radius of 1 doubles to 2.
  const Case cases[] = {
      {0, 1, 5, 2.5f, 0.68f},
      {0, 0.5f, 3, 1.5f, 0.68f},  // the 3-pixel minimum
      {1, 1, 5, 2.5f, 0.68f * 0.65f},
      {2, 1, 5, 1, 0.68f},  // a small rounded square
      {3, 2, 9, 2, 0.68f},
  };
  for (const Case& c : cases) {
    list_.clear();
    std::vector<BlockStyle> blocks{{BlockKind::BulletItem, c.level}};
    RichTextBlocksPaint in = input(layout, blocks);
    in.scale = c.scale;
    paint_rich_text_blocks(in);
    ASSERT_EQ(list_.size(), 1u);
    const Instance& r = list_[0];
    SCOPED_TRACE(::testing::Message() << "level " << int{c.level} << " scale " << c.scale);
    EXPECT_FLOAT_EQ(r.rect.z, c.diameter);
    EXPECT_FLOAT_EQ(r.rect.w, c.diameter);
    EXPECT_FLOAT_EQ(r.radii.x, c.radius);
    EXPECT_FLOAT_EQ(r.fill.w, c.alpha);
    EXPECT_FLOAT_EQ(r.fill.x, c.alpha);  // premultiplied red
  }
}

TEST_F(RichBlocksPaint, NumbersCountAndReset) {
  textlayout::Layout layout = lines_of({1, 1, 1});
  std::vector<float> one = glyph_ids("1."), two = glyph_ids("2."), three = glyph_ids("3.");
  // The record count further down relies on a counter having two glyphs, the digit and the point.
  ASSERT_EQ(one.size(), 2u);
  auto concat = [](std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  };

  // Each line ends in a hard break, so the three lines are three paragraphs and take one block
  // style each.
  std::vector<BlockStyle> counted{kNumber0, kNumber0, kNumber0};
  paint_rich_text_blocks(input(layout, counted));
  EXPECT_EQ(painted_glyph_ids(), concat({one, two, three}));
  for (const Instance& r : list_)
    EXPECT_EQ(r.fill, (Vec4{0.68f, 0, 0, 0.68f}));

  list_.clear();
  // The bullet between the numbered items ends the first list, so the third paragraph starts again
  // at 1.
  std::vector<BlockStyle> reset{kNumber0, kBullet0, kNumber0};
  paint_rich_text_blocks(input(layout, reset));
  EXPECT_EQ(painted_glyph_ids(), concat({one, one}));
  EXPECT_EQ(list_.size(), 5u);  // two glyphs, the bullet, two glyphs
}

TEST_F(RichBlocksPaint, NumberAtRestSitsBeforeTheIndentOnWholePixels) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kNumber0};
  RichTextBlocksPaint in = input(layout, blocks);
  in.subpixel_x = 0.25f;
  in.subpixel_y = 0.5f;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 2u);
  TextLayout number = number_text("1.");
  // Finds the mask that the first record samples; its key tells the glyph and the subpixel phases
  // that were chosen.
  const auto mask = fakes::atlas_mask_of(*cx_, list_[0]);
  ASSERT_TRUE(mask);
  const auto& [key, slot] = *mask;
  // Origin round(10 + 23 − 5 − width), top round(115 − ascent); the glyphs
  // carry the subpixel offset into their phases, and it is reset
  // afterwards.
  const float ascent = number->lines.front().metrics.baseline;
  // The expected position goes through the same device rounding as the painter, so what is tested
  // is the origin and offset passed into it.
  const DevicePosition at =
      glyph_device_position(std::round(28 - number->width) + number->glyphs[0].x_offset,
                            std::round(115 - ascent) + ascent, 16, true, 0.25f, 0.5f);
  EXPECT_EQ(key.glyph, number->glyphs[0].id);
  EXPECT_EQ(key.x_phase, 15);
  EXPECT_EQ(key.y_phase, at.y_phase);
  EXPECT_FLOAT_EQ(list_[0].rect.x, static_cast<float>(at.x + slot.left));
  // The slot's top is measured upwards from the baseline while y grows downwards, hence the minus.
  EXPECT_FLOAT_EQ(list_[0].rect.y, static_cast<float>(at.y - slot.top));
  EXPECT_FLOAT_EQ(list_[0].rect.z, static_cast<float>(slot.width));
  EXPECT_EQ(list_[0].uv.z, 0);  // one texel per pixel
  // The offset lives on the shared context; if it stayed set, glyphs painted later would be
  // shifted too.
  EXPECT_EQ(cx_->glyph_offset_x, 0);
  EXPECT_EQ(cx_->glyph_offset_y, 0);
}

TEST_F(RichBlocksPaint, ScaledNumberGrowsAboutItsOriginAndKeepsItsFootprint) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kNumber0};
  RichTextBlocksPaint in = input(layout, blocks);
  in.element_scale = 1.5f;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 2u);
  TextLayout number = number_text("1.");
  const auto mask = fakes::atlas_mask_of(*cx_, list_[0]);
  ASSERT_TRUE(mask);
  const PlacedMask& slot = mask->second;
  // Emitted at the unscaled origin, then grown by 1.5 about it.
  const float x = 10 + (23 - 5 - number->width) * 1.5f;
  // The y passed in is 0 because only the horizontal position is used below.
  const DevicePosition at =
      glyph_device_position(x + number->glyphs[0].x_offset, 0, 16, true, 0, 0);
  // The glyph's distance from x grows by 1.5 while x itself stays in place.
  EXPECT_NEAR(list_[0].rect.x, x + (static_cast<float>(at.x + slot.left) - x) * 1.5f, 1e-3);
  EXPECT_FLOAT_EQ(list_[0].rect.z, slot.width * 1.5f);
  EXPECT_FLOAT_EQ(list_[0].rect.w, slot.height * 1.5f);
  // The record is now larger than its mask, so it must state the mask's own size. Otherwise
  // sampling at one texel per pixel would read 1.5 times too far, into neighbouring slots.
  EXPECT_FLOAT_EQ(list_[0].uv.z, static_cast<float>(slot.width));
  EXPECT_FLOAT_EQ(list_[0].uv.w, static_cast<float>(slot.height));
  EXPECT_GT(list_[1].rect.x - list_[0].rect.x, 0);
}

// Emitted at the origin, the glyphs' own quads are known: the records are
// those quads grown by 1.5 and moved to the marker, pens and zoom included.
TEST_F(RichBlocksPaint, ScaledOutlineGlyphsMoveTheirPenAndZoom) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kNumber0};
  RichTextBlocksPaint in = input(layout, blocks);
  in.element_scale = 1.5f;
  in.markers_at_origin = true;
  // Stays on for the paint and for emit_glyph_run below, so that both make outline quads.
  cx_->outline_glyphs = true;
  paint_rich_text_blocks(in);
  std::vector<GlyphQuad> quads;
  const float kAll = std::numeric_limits<float>::infinity();
  emit_glyph_run(*cx_, *number_text("1."), 0, 0, 1, false, -kAll, kAll, quads);
  // Switched off before the first assertion, since a failed ASSERT returns at once and would leave
  // it on for later tests.
  cx_->outline_glyphs = false;
  ASSERT_EQ(list_.size(), 2u);
  ASSERT_EQ(quads.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Instance& r = list_[i];
    const GlyphQuad& q = quads[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(q.kind, GlyphQuadKind::Outline);
    // Pens are absolute positions, so each is compared relative to its own rectangle; this leaves
    // out where the marker was placed.
    EXPECT_NEAR(r.radii.x - r.rect.x, (q.outline.pen_x - q.x) * 1.5f, 1e-3);
    EXPECT_NEAR(r.radii.y - r.rect.y, (q.outline.pen_y - q.y) * 1.5f, 1e-3);
    EXPECT_FLOAT_EQ(r.radii.w, q.outline.zoom * 1.5f);
    EXPECT_FLOAT_EQ(r.rect.z, q.width * 1.5f);
    EXPECT_EQ(r.uv.z, 0);  // no atlas footprint
  }
  // The gap between the two glyphs must grow as well, or they would overlap once enlarged.
  EXPECT_NEAR(list_[1].rect.x - list_[0].rect.x, (quads[1].x - quads[0].x) * 1.5f, 1e-3);
}

TEST_F(RichBlocksPaint, NumberGlyphsEmittedAtTheOriginLandAtTheMarker) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kNumber0};
  paint_rich_text_blocks(input(layout, blocks));
  // A copy, because list_ is cleared and filled again by the second paint.
  std::vector<Instance> placed = list_;
  list_.clear();
  RichTextBlocksPaint in = input(layout, blocks);
  // The glyphs are emitted at the origin and moved afterwards, which must end in the same
  // rectangles as emitting them in place.
  in.markers_at_origin = true;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), placed.size());
  for (size_t i = 0; i < list_.size(); ++i)
    EXPECT_EQ(list_[i].rect, placed[i].rect);
}

TEST_F(RichBlocksPaint, ExplicitMarkerColourFeedsFillAndColourTables) {
  textlayout::Layout layout = lines_of({1, 1});
  std::vector<BlockStyle> blocks{kBullet0, kNumber0};
  RichTextBlocksPaint in = input(layout, blocks);
  in.colors.marker = SpanColor{0, 1, 0, 0.5f};
  in.opacity = 0.5f;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 3u);
  // Alpha is 0.5 × 0.5 = 0.25 and green is premultiplied by it. An explicit colour does not get
  // the 0.68 used when the marker takes the text colour.
  for (const Instance& r : list_)
    EXPECT_EQ(r.fill, (Vec4{0, 0.25f, 0, 0.25f}));
  // The level comes from the colour before opacity is applied, and the table has just one entry.
  EXPECT_EQ(cx_->paint_colors.darkening_levels,
            std::vector<uint8_t>{darkening_level(SpanColor{0, 1, 0, 0.5f})});
}

TEST_F(RichBlocksPaint, CodeBackgroundWidthAndRadii) {
  std::vector<BlockStyle> blocks{kCode};
  struct Case {
    const char* name;
    float scale, element_scale, content_right, layout_width;
    Vec4 rect;
    float radius;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"the content box", 1, 1, 305, 120, {5, 98, 300, 24}, 6},
      {"an unknown content width", 1, 1, kNaN, 120, {5, 98, 120, 24}, 6},
      {"at least 40", 1, 1, kNaN, 10, {5, 98, 40, 24}, 6},
      {"device scale 2", 2, 1, 305, 120, {5, 96, 300, 28}, 12},
      {"element scale 1.5, unsnapped", 1, 1.5f, 305, 120, {5, 97, 300, 36}, 9},
      {"wider text scaled", 1, 1.5f, 105, 120, {5, 97, 180, 36}, 9},
  };
  for (const Case& c : cases) {
    list_.clear();
    textlayout::Layout layout = lines_of({1}, c.layout_width);
    RichTextBlocksPaint in = input(layout, blocks);
    in.scale = c.scale;
    in.element_scale = c.element_scale;
    // NaN stands for an unknown content width; the text width is used then, with 40 as the
    // minimum.
    in.content_right = c.content_right;
    in.opacity = 0.5f;
    paint_rich_text_blocks(in);
    ASSERT_EQ(list_.size(), 1u) << c.name;
    EXPECT_EQ(list_[0].rect, c.rect) << c.name;
    EXPECT_EQ(list_[0].radii, (Vec4{c.radius, c.radius, c.radius, c.radius})) << c.name;
    EXPECT_EQ(list_[0].fill, srgb_encode_color({0.1086f, 0.1265f, 0.1589f, 0.12f}, 0.5f, false))
        << c.name;
    EXPECT_EQ(list_[0].params, (Vec4{0, 0, 0, 1})) << c.name;
  }
}

TEST_F(RichBlocksPaint, AdjacentQuotationsShareOneBar) {
  textlayout::Layout layout = lines_of({1, 1});
  std::vector<BlockStyle> blocks{kQuote, kQuote};
  RichTextBlocksPaint in = input(layout, blocks);
  in.srgb_blend = true;
  paint_rich_text_blocks(in);
  // Two quoted lines cover 100..140, so one joined bar runs from 102 to 138. Separate bars would
  // leave a gap between the paragraphs.
  ASSERT_EQ(list_.size(), 1u);
  // x round(10 + 2), width max(3, 2), 2 pixels in from each end.
  EXPECT_EQ(list_[0].rect, (Vec4{12, 102, 3, 36}));
  EXPECT_EQ(list_[0].radii, (Vec4{1.5f, 1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(list_[0].fill, srgb_encode_color({0.1633f, 0.2224f, 0.3152f, 0.45f}, 1, true));
}

TEST_F(RichBlocksPaint, RangesPaintUnderMarkersAndCodeEndsAQuotation) {
  textlayout::Layout layout = lines_of({1, 1, 1, 1});
  std::vector<BlockStyle> blocks{kBullet0, kQuote, kCode, kPlain};
  paint_rich_text_blocks(input(layout, blocks));
  // Four blocks give three records, since the plain block paints nothing.
  ASSERT_EQ(list_.size(), 3u);
  // The quotation covers the second line alone, 120..140, because the code block after it ends the
  // run.
  EXPECT_EQ(list_[0].rect, (Vec4{12, 122, 3, 16}));   // the bar
  EXPECT_EQ(list_[1].rect, (Vec4{5, 138, 300, 24}));  // the code background
  // The bullet belongs to the first line but comes last, so that bars and backgrounds lie beneath
  // the markers.
  EXPECT_EQ(list_[2].rect.z, 5);                      // the bullet last
}

TEST_F(RichBlocksPaint, ScaledBarIsNotSnapped) {
  textlayout::Layout layout = lines_of({1});
  std::vector<BlockStyle> blocks{kQuote};
  RichTextBlocksPaint in = input(layout, blocks);
  // The fraction makes snapping visible: a rounded bar would start at 13 instead of 13.25.
  in.origin_x = 10.25f;
  in.element_scale = 1.5f;
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 1u);
  // x 10.25 + 2 × 1.5, width max(3, 4.5), 3 in from each end of 100..130.
  EXPECT_EQ(list_[0].rect, (Vec4{13.25f, 103, 4.5f, 24}));
}

TEST_F(RichBlocksPaint, TextWithoutLinesTakesItsFirstBlock) {
  textlayout::Layout empty;
  std::vector<BlockStyle> number{kNumber0, kNumber0};
  // There is no line to pair with the second block, so a single "1." is painted for two numbered
  // styles.
  paint_rich_text_blocks(input(empty, number));
  EXPECT_EQ(painted_glyph_ids(), glyph_ids("1."));

  list_.clear();
  std::vector<BlockStyle> code{kCode};
  RichTextBlocksPaint in = input(empty, code);
  // With neither a content width nor any text, the width falls back to the minimum of 40.
  in.content_right = std::numeric_limits<float>::quiet_NaN();
  paint_rich_text_blocks(in);
  ASSERT_EQ(list_.size(), 1u);
  // One line height, 1.25 × 16, grown by 2 at each end.
  EXPECT_EQ(list_[0].rect, (Vec4{5, 98, 40, 24}));
}

}  // namespace
}  // namespace tarn
