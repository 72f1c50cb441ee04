/*
 * Glyph masks are checked here from two sides: whole shaped lines emitted as quads, and single
 * fetches that skip shaping and use a font read straight from disk. A fetch either reuses a stored
 * entry or makes one and places it in the atlas, so the tests read the atlas placement counter,
 * the mask table and the returned status together. Colour glyphs go another way, into a list of
 * inline images with its own map and upkeep. Contexts keep their caches between calls, so the
 * order of fetches inside a test matters.
 */
#include "tarn-text/atlas/mask_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/textlayout/font_data.h"
#include "tarn-text/context.h"
#include "tarn-text/outline/freetype.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// Passed negated and plain as the two float bounds of emit_glyph_run, so the whole run lies
// between them and no glyph is left out.
constexpr float kAllTime = std::numeric_limits<float>::infinity();
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Masks : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "");
  }
  TextLayout shape(std::string_view text) {
    ShapeRequest request;
    request.text = text;
    request.style.font_size = 16;
    return cx_->shape(request);
  }
  std::vector<GlyphQuad> emit(const TextLayout& layout) {
    std::vector<GlyphQuad> quads;
    emit_glyph_run(*cx_, *layout, 3.25f, 20, 1, false, -kAllTime, kAllTime, quads);
    return quads;
  }
  std::unique_ptr<TextContext> cx_;
};

// Compares place, width and atlas slot exactly. Equal atlas coordinates show that the second pass
// points at the texels the first one filled, not at a fresh copy.
bool same_quads(const std::vector<GlyphQuad>& a, const std::vector<GlyphQuad>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width ||
        a[i].atlas_x != b[i].atlas_x || a[i].atlas_y != b[i].atlas_y)
      return false;
  }
  return true;
}

TEST_F(Masks, ASentenceIsMadeOnceThenServedFromTheTable) {
  for (const TextRenderMode mode : {TextRenderMode::Grey, TextRenderMode::Outline}) {
    // A new context for each mode starts with an empty table and a placement count of zero, so no
    // mask from the previous mode can satisfy this one.
    cx_ = TextContext::create({}, "Inter", "");
    cx_->set_text_render_mode(mode);
    const TextLayout layout = shape("The quick brown fox jumps over the lazy dog");
    const std::vector<GlyphQuad> first = emit(layout);
    // One quad per inked glyph: the eight spaces draw nothing.
    EXPECT_EQ(first.size(), 35u) << static_cast<int>(mode);
    const uint64_t placed = cx_->atlas.placements;
    // The 35 inked glyphs hold 27 different letters, counting "T" and "t" apart. Repeats may share
    // a mask, so the bound stays below both numbers.
    EXPECT_GT(placed, 20u);
    for (const GlyphQuad& q : first) {
      EXPECT_GT(q.width, 0);
      EXPECT_EQ(q.format, MaskFormat::Alpha);
      const auto& texels = cx_->atlas.page(0).texels;
      uint32_t ink = 0;
      for (uint32_t row = 0; row < static_cast<uint32_t>(q.height); ++row) {
        for (uint32_t col = 0; col < static_cast<uint32_t>(q.width); ++col) {
          // Pages are 2048 texels wide with one byte per texel here. A quad at atlas_x 10, atlas_y
          // 3 reads row 1, col 2 at 4 * 2048 + 12 = 8204.
          ink += texels[(static_cast<size_t>(q.atlas_y) + row) * 2048 +
                        static_cast<size_t>(q.atlas_x) + col];
        }
      }
      EXPECT_GT(ink, 0u);
    }
    // An upkeep pass between the two emits shows that the masks outlive a frame change; the
    // unchanged placement count then proves the table served them.
    cx_->frame_upkeep(false);
    const std::vector<GlyphQuad> second = emit(layout);
    EXPECT_EQ(cx_->atlas.placements, placed) << static_cast<int>(mode);
    EXPECT_TRUE(same_quads(first, second));
  }
}

TEST_F(Masks, DarkeningEntersTheKeyInModeZeroOnly) {
  EXPECT_EQ(raster_config_byte(TextRenderMode::Grey, true, true, true), 7);
  EXPECT_EQ(raster_config_byte(TextRenderMode::GreyContrast, false, true, false), 2);
  // The same three flags that give 7 under Grey leave no trace in this byte, so the mode decides
  // whether they split the key.
  EXPECT_EQ(raster_config_byte(TextRenderMode::OutlineHinted, true, true, true), 0x40);
  EXPECT_EQ(raster_config_byte(TextRenderMode::PerChannel, false, true, true), 0x45);
  EXPECT_NEAR(darkening_amount(16, 4, TextRenderMode::Grey), 16 * 0.0158, 1e-12);
  EXPECT_NEAR(darkening_amount(16, 9, TextRenderMode::OutlineHinted), 16 * 0.0158 * 0.93, 1e-12);
  // The factor used at 16 px would give 40 * 0.0158 = 0.632 here; the expected 0.3 is the ceiling
  // on the amount.
  EXPECT_DOUBLE_EQ(darkening_amount(40, 4, TextRenderMode::Grey), 0.3);
}

class FetchOne : public ::testing::Test {
 protected:
  void SetUp() override {
    cx_ = TextContext::empty();
    cx_->set_text_render_mode(TextRenderMode::Grey);
    auto data = textlayout::FontData::read_file(kDejaVuSans);
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with an
    // empty font.
    ASSERT_TRUE(data);
    font_.data = *data;
    font_.font_id = (*data)->id();
  }
  MaskFetch fetch(uint32_t glyph, float x, float size = 16) {
    // The size is stored before the call because both the font and glyph_pen read it. Quads pile
    // up in quads_ over several fetches of one test.
    font_.size = size;
    return cx_->mask_cache()->fetch(cx_->glyph_draw(), font_, {}, glyph,
                                    glyph_pen(cx_->glyph_draw(), x, 10, font_.size), 1, 0, 0,
                                    quads_);
  }
  std::unique_ptr<TextContext> cx_;
  GlyphRunFont font_;
  std::vector<GlyphQuad> quads_;
};

// DejaVu's glyph 3 is the space, 36 "A".
TEST_F(FetchOne, PhasesShareOrSplitMasks) {
  struct Case {
    float size, x;
    bool new_mask;
    uint8_t phase;
  };
  // The cases share one context and must stay in this order, since a case expecting no new mask
  // relies on the one before it. Phases count sixtieths of a pixel: at 16 px, 10.3 stays at phase
  // 0 and reuses the mask of 10.0, while 10.4 reaches 20, a third of a pixel, and needs its own.
  for (const Case c :
       {Case{40, 10.0f, true, 0}, Case{40, 10.3f, false, 0}, Case{16, 10.0f, true, 0},
        Case{16, 10.3f, false, 0}, Case{16, 10.4f, true, 20}}) {
    const uint64_t before = cx_->atlas.placements;
    const MaskFetch f = fetch(36, c.x, c.size);
    EXPECT_EQ(f.status, FetchStatus::Placed);
    EXPECT_EQ(f.x_phase, c.phase) << c.size << " " << c.x;
    EXPECT_EQ(cx_->atlas.placements - before, c.new_mask ? 1u : 0u) << c.size << " " << c.x;
  }
}

TEST_F(FetchOne, SpaceIsRememberedAsBlank) {
  EXPECT_EQ(fetch(3, 0).status, FetchStatus::NoPixels);
  EXPECT_EQ(fetch(3, 0).status, FetchStatus::NoPixels);
  EXPECT_TRUE(quads_.empty());
  // One entry after two fetches: the first stored the blank result and the second found it, so a
  // glyph without ink is not rasterised again.
  EXPECT_EQ(cx_->atlas.masks.size(), 1u);
  EXPECT_EQ(cx_->atlas.masks.begin()->second.state, MaskState::Blank);
}

TEST_F(FetchOne, NoRoomDrawsNothingAndMarksTextIncomplete) {
  for (uint16_t p = 0; p < 8; ++p) {
    // Each block nearly fills a 2048 texel page, and marking the page used keeps it from being
    // given up for the new glyph.
    const auto at = cx_->atlas.atlas_allocate(2046, 2046);
    ASSERT_TRUE(at);
    cx_->atlas.mark_page_used(at->page, 0);
  }
  text_incomplete() = false;
  EXPECT_EQ(fetch(36, 0).status, FetchStatus::Passing);
  EXPECT_TRUE(quads_.empty());
  EXPECT_TRUE(text_incomplete());
  // Unlike a blank glyph, a failed placement leaves no entry, so a later fetch can try again. The
  // incomplete flag lives outside the context and is therefore reset before and after.
  EXPECT_TRUE(cx_->atlas.masks.empty());
  text_incomplete() = false;
}

TEST_F(FetchOne, BytesThatAreNoFontDrawNothing) {
  // Only the bytes change; font_id is still that of DejaVu. The table is empty at this point, so
  // no earlier mask can answer for that id.
  font_.data = textlayout::FontData::from_vector({'n', 'o', 'p', 'e', 0, 0, 0, 0});
  EXPECT_EQ(fetch(36, 0).status, FetchStatus::Passing);
  EXPECT_TRUE(cx_->atlas.masks.empty());
}

// Debian's Noto Color Emoji holds one CBDT strike of 109 ppem.
TEST(FetchEmoji, StrikeScaledToThePixelSizeThenServedFromTheImageMap) {
  auto data = textlayout::FontData::read_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  ASSERT_TRUE(data);
  FT_Face raw = nullptr;
  // FreeType reads from the given bytes without copying them, so data has to outlive the face.
  // This second face supplies the expected measures independently of the cache.
  ASSERT_EQ(FT_New_Memory_Face(freetype::thread_library(), (*data)->bytes().data(),
                               static_cast<FT_Long>((*data)->bytes().size()), 0, &raw),
            0);
  freetype::Face face(raw);
  ASSERT_EQ(raw->num_fixed_sizes, 1);
  const uint32_t glyph = FT_Get_Char_Index(raw, 0x1F600);
  ASSERT_NE(glyph, 0u);
  ASSERT_EQ(FT_Select_Size(raw, 0), 0);
  ASSERT_EQ(FT_Load_Glyph(raw, glyph, FT_LOAD_COLOR), 0);
  // FreeType gives y_ppem in 26.6 fixed point, so 109 is stored as 6976. At 16 px a bitmap 136
  // pixels wide, for example, scales to 19.96 and is rounded to 20.
  const double ppem = raw->available_sizes[0].y_ppem / 64.0;
  EXPECT_EQ(ppem, 109);
  const double s = 16 / ppem;

  std::unique_ptr<TextContext> cx = TextContext::empty();
  GlyphRunFont font;
  font.data = *data;
  font.font_id = (*data)->id();
  font.size = 16;
  std::vector<GlyphQuad> quads;
  // Passing is also the status of fetches that draw nothing, so the quad count is what shows
  // success here.
  EXPECT_EQ(cx->mask_cache()
                ->fetch(cx->glyph_draw(), font, {}, glyph,
                        glyph_pen(cx->glyph_draw(), 10.4f, 30, font.size), 1, 0, 5, quads)
                .status,
            FetchStatus::Passing);
  ASSERT_EQ(quads.size(), 1u);
  const GlyphQuad& q = quads[0];
  // Image numbers start at one: image 1 is inline_images[0].
  EXPECT_EQ(q.image, 1u);
  EXPECT_EQ(q.width, std::round(raw->glyph->bitmap.width * s));
  EXPECT_EQ(q.height, std::round(raw->glyph->bitmap.rows * s));
  EXPECT_EQ(q.x, 10 + std::lround(raw->glyph->bitmap_left * s));
  EXPECT_EQ(q.y, 30 - std::lround(raw->glyph->bitmap_top * s));
  EXPECT_EQ(q.text_offset, 5u);
  ASSERT_EQ(cx->inline_images.size(), 1u);
  const LiveImageState image = *cx->inline_images[0].state();
  EXPECT_EQ(image.width, static_cast<uint32_t>(q.width));
  EXPECT_TRUE(image.premultiplied);
  EXPECT_TRUE(std::any_of(image.rgba.begin(), image.rgba.end(), [](uint8_t b) { return b; }));
  EXPECT_TRUE(cx->atlas.masks.empty());

  quads.clear();
  EXPECT_EQ(cx->mask_cache()
                ->fetch(cx->glyph_draw(), font, {}, glyph,
                        glyph_pen(cx->glyph_draw(), 50, 30, font.size), 1, 0, 0, quads)
                .status,
            FetchStatus::Passing);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].image, 1u);
  EXPECT_EQ(cx->color_glyphs().registered, 1u);
  EXPECT_EQ(cx->inline_images.size(), 1u);
}

TEST(ColorGlyphUpkeep, EvictsUnusedImagesOnlyPastSixteenMebibytes) {
  struct Case {
    uint32_t side;  // two images of side² × 4 bytes
    size_t images_after;
  };
  // 2 × 1448² × 4 is just below 16 MiB, 2 × 1449² × 4 just above.
  for (const Case c : {Case{1448, 2}, Case{1449, 1}}) {
    ColorGlyphImages images;
    std::vector<LiveImage> list;
    for (uint32_t g = 0; g < 2; ++g) {
      ColorGlyphImage image;
      image.image.width = image.image.height = c.side;
      image.image.pixels.resize(size_t{c.side} * c.side * 4);
      register_color_glyph_image(images, list, ColorGlyphKey{.glyph = g}, std::move(image));
    }
    color_glyph_upkeep(images, list);  // both were used: nothing goes
    // The first upkeep cleared both used marks. Marking glyph 1 again leaves glyph 0 as the one
    // that may go.
    images.map.at(ColorGlyphKey{.glyph = 1}).used = true;
    color_glyph_upkeep(images, list);
    EXPECT_EQ(list.size(), c.images_after) << c.side;
    EXPECT_EQ(images.map.size(), c.images_after);
    // Evicting glyph 0 shortens the list, so the survivor must be renumbered from 2 to 1. Below
    // the limit both stay and glyph 1 keeps number 2.
    EXPECT_EQ(images.map.at(ColorGlyphKey{.glyph = 1}).image, c.images_after);
    EXPECT_FALSE(images.map.at(ColorGlyphKey{.glyph = 1}).used);
  }
}

}  // namespace
}  // namespace tarn
