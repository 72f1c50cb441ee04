#include "tarn-text/atlas/glyph_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "tarn-text/layout/shaped_text.h"
#include "tarn-text/thread_slot.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr float kAll = std::numeric_limits<float>::infinity();

// The real mask cache, counting its fetches.
class CountingMasks : public MaskCache {
 public:
  explicit CountingMasks(int& fetches) : fetches_(fetches) {}
  MaskFetch fetch(const GlyphDrawCx& cx, const GlyphRunFont& font, std::span<const int16_t> coords,
                  uint32_t glyph, const GlyphPen& pen, float scale, uint16_t color_index,
                  uint32_t text_offset, std::vector<GlyphQuad>& quads) override {
    ++fetches_;
    return real_.fetch(cx, font, coords, glyph, pen, scale, color_index, text_offset, quads);
  }

 private:
  AtlasMaskCache real_;
  int& fetches_;
};

class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    make(TextRenderMode::Outline);
  }
  void make(TextRenderMode mode) {
    cx_ = TextContext::create({}, "Inter", "");
    cx_->set_text_render_mode(mode);
    cx_->set_mask_cache(std::make_unique<CountingMasks>(fetches_));
  }
  TextLayout shape(std::string_view text, std::optional<float> width = std::nullopt) {
    ShapeRequest request;
    request.text = text;
    request.style.font_size = 16;
    request.max_width = width;
    return cx_->shape(request);
  }
  std::vector<GlyphQuad> prepare(const TextLayout& layout, float scale = 1,
                                 const GlyphBand& band = {}) {
    fetches_ = 0;
    std::vector<GlyphQuad> quads;
    cx_->prepare_layout_glyphs(layout, 2.5f, 30, scale, true, band, quads);
    return quads;
  }
  // The cache's entry for `layout` as the context draws it now.
  const GlyphCacheEntry* entry_of(const TextLayout& layout) {
    const GlyphDrawCx cx = cx_->glyph_draw();
    const GlyphRasterConfig& config = cx.raster_config;
    return cx_->glyph_cache().find(
        {reinterpret_cast<uint64_t>(layout.get()), glyph_table_hash(cx.darkening_levels),
         raster_config_byte(cx.render_mode, config.darkening, config.flatten_curves,
                            config.vertical_alignment)});
  }
  int fetches_ = 0;
  std::unique_ptr<TextContext> cx_;
};

constexpr std::string_view kSentence = "The quick brown fox jumps over the lazy dog";

TEST_F(Prepare, SecondFrameIsPureCacheHitsInModesZeroAndFour) {
  for (const TextRenderMode mode : {TextRenderMode::Grey, TextRenderMode::Outline}) {
    make(mode);
    const TextLayout layout = shape(kSentence);
    const std::vector<GlyphQuad> first = prepare(layout);
    EXPECT_EQ(fetches_, 43) << static_cast<int>(mode);  // every glyph, spaces included
    EXPECT_EQ(first.size(), 35u);
    const uint64_t placed = cx_->atlas.placements;
    cx_->frame_upkeep(false);
    const std::vector<GlyphQuad> second = prepare(layout);
    EXPECT_EQ(fetches_, 0) << static_cast<int>(mode);
    EXPECT_EQ(cx_->atlas.placements, placed);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(second[i].x, first[i].x);
      EXPECT_EQ(second[i].atlas_x, first[i].atlas_x);
      EXPECT_EQ(second[i].text_offset, first[i].text_offset);
    }
  }
}

TEST_F(Prepare, SizesPastAnyGlyphDrawNothingAndStayDefined) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float font_size;
    float scale;
  };
  const Case cases[] = {{kAll, 1}, {3e38f, 1}, {16, kAll},  {16, 3e38f}, {nan, 1},
                        {16, nan}, {-16, 1},   {16, -kAll}, {1e6f, 1e6f}};
  for (const Case& c : cases) {
    make(TextRenderMode::Outline);
    ShapeRequest request;
    request.text = "Wg";
    request.style.font_size = c.font_size;
    const TextLayout layout = cx_->shape(request);
    for (const GlyphQuad& quad : prepare(layout, c.scale)) {
      EXPECT_TRUE(std::isfinite(quad.x) && std::isfinite(quad.y) && std::isfinite(quad.width))
          << c.font_size << " x " << c.scale;
    }
  }
}

TEST_F(Prepare, RecycledPageMakesTheNextPreparationFetchAgain) {
  const TextLayout layout = shape(kSentence);
  prepare(layout);
  cx_->frame_upkeep(false);
  cx_->frame_upkeep(false);
  // Idle for two frames: a page-sized request recycles page 0.
  ASSERT_EQ(cx_->atlas.atlas_allocate(2046, 2046)->page, 0u);
  const std::vector<GlyphQuad> again = prepare(layout);
  EXPECT_EQ(fetches_, 43);
  EXPECT_EQ(again.size(), 35u);
}

TEST_F(Prepare, SecondScaleInTheSameFrameDrawsUncached) {
  const TextLayout layout = shape(kSentence);
  prepare(layout, 1);
  EXPECT_EQ(prepare(layout, 2).size(), 35u);
  EXPECT_EQ(fetches_, 43);  // every glyph through the mask cache
  // The entry still serves scale 1.
  prepare(layout, 1);
  EXPECT_EQ(fetches_, 0);
  // Two frames on, scale 2 takes the entry over.
  cx_->frame_upkeep(false);
  cx_->frame_upkeep(false);
  prepare(layout, 2);
  prepare(layout, 2);
  EXPECT_EQ(fetches_, 0);
}

TEST_F(Prepare, OnlyLinesInTheBandArePrepared) {
  const TextLayout layout = shape("alpha beta gamma delta epsilon zeta eta theta iota", 50.0f);
  ASSERT_GE(layout->lines.size(), 6u);
  const auto& lines = layout->lines;
  prepare(layout, 1, {.top = lines[3].metrics.top + 1, .bottom = lines[5].metrics.top + 1});
  EXPECT_EQ(cx_->glyph_cache().lines_prepared(), 3u);
}

// A long line seen through a narrow window (a scrolled field) fetches and
// draws only the glyphs that reach into the band, and those as a whole
// draw does; a band holding nothing of the line draws nothing.
TEST_F(Prepare, OnlyGlyphsReachingIntoTheBandAreDrawn) {
  std::string line;
  for (int i = 0; i < 8; ++i)
    line += kSentence;
  const TextLayout layout = shape(line);
  const std::vector<GlyphQuad> whole = prepare(layout);
  ASSERT_GT(layout->width, 1500.0f);
  struct Case {
    float left, right;
  };
  for (const Case c : {Case{-50, 120}, Case{700, 900}, Case{layout->width - 40, kAll}}) {
    make(TextRenderMode::Outline);
    const TextLayout again = shape(line);
    const std::vector<GlyphQuad> banded = prepare(again, 1, {.left = c.left, .right = c.right});
    EXPECT_LT(fetches_, 60) << c.left;
    // Every quad of the whole draw that meets the band, and no other.
    std::vector<GlyphQuad> expected;
    for (const GlyphQuad& q : whole) {
      const float x0 = q.x - 2.5f, x1 = q.x + q.width - 2.5f;
      if (x1 >= c.left && x0 <= c.right) expected.push_back(q);
    }
    ASSERT_FALSE(expected.empty());
    size_t found = 0;
    for (const GlyphQuad& q : expected) {
      for (const GlyphQuad& b : banded)
        found += b.x == q.x && b.text_offset == q.text_offset ? 1 : 0;
    }
    EXPECT_EQ(found, expected.size()) << c.left;
    EXPECT_LE(banded.size(), expected.size() + 4) << c.left;
  }
  EXPECT_TRUE(prepare(layout, 1, {.left = layout->width + 100, .right = kAll}).empty());
}

// A field scrolled to several offsets: a first draw that prepares only
// the clusters its band may show gives the quads a draw over the whole
// prepared line gives in that band, for left-to-right and right-to-left
// runs, marks set off their pens, glyphs whose ink lies far off their
// pens, justified lines, a text broken again at another width, kept first
// lines, letters spaced tighter than their advances and a scaled draw; and the same layout drawn
// next in a band it did not prepare draws as the whole line does too.
TEST_F(Prepare, ABandedDrawGivesTheQuadsOfTheWholeLineInTheBand) {
  auto repeated = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
      text += piece;
    return text;
  };
  struct Text {
    std::string text;
    std::optional<float> width;
    uint8_t alignment;
    float letter_spacing;
    float scale;
    bool rebroken = false;  // shaped first at twice the width
    uint32_t line_limit = 0;
    bool far_ink = false;  // some glyphs set 45 pixels off their pens
  };
  const Text texts[] = {
      {repeated(kSentence, 5), std::nullopt, 0, 0, 1},
      {repeated("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ", 16), std::nullopt, 0, 0, 1},
      {repeated("abc \u0645\u0631\u062d\u0628\u0627 def ", 14), std::nullopt, 0, 0, 2},
      {repeated("e\u0301a\u0308 o\u0302\u0323 ", 20), std::nullopt, 0, 0, 1},
      {repeated(kSentence, 3), 400.0f, 5, 0, 1},
      {repeated(kSentence, 6), 700.0f, 3, 0, 1, true, 0},
      {repeated(kSentence, 6), 900.0f, 4, 0, 1, false, 2},
      {repeated(kSentence, 3), std::nullopt, 0, -9, 1},
      {repeated(kSentence, 5), std::nullopt, 0, 0, 1, false, 0, true},
      {repeated("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ", 16), std::nullopt, 0, 0, 1,
       false, 0, true},
  };
  const float offsets[] = {-40, 0, 133.3f, 517.7f, 1000, 1900};
  for (const Text& t : texts) {
    ShapeRequest request;
    request.text = t.text;
    request.style.font_size = 16;
    request.style.letter_spacing = t.letter_spacing;
    request.max_width = t.width;
    request.alignment = t.alignment;
    request.line_limit = t.line_limit;
    auto same_quads = [&](const TextLayout& drawn, const GlyphBand& band, float offset) {
      const std::vector<GlyphQuad> banded = prepare(drawn, t.scale, band);
      const TextLayout whole = clone_text_layout(drawn);
      prepare(whole, t.scale);
      const std::vector<GlyphQuad> expected = prepare(whole, t.scale, band);
      ASSERT_EQ(banded.size(), expected.size()) << t.text << " at " << offset;
      for (size_t i = 0; i < banded.size(); ++i) {
        const GlyphQuad& a = banded[i];
        const GlyphQuad& b = expected[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
                    a.atlas_x == b.atlas_x && a.atlas_y == b.atlas_y &&
                    a.text_offset == b.text_offset && a.color_index == b.color_index)
            << t.text << " at " << offset << ", quad " << i;
      }
    };
    for (const float offset : offsets) {
      make(TextRenderMode::Outline);
      if (t.rebroken) {
        ShapeRequest wider = request;
        wider.max_width = *t.width * 2;
        cx_->shape(wider);
      }
      TextLayout layout = cx_->shape(request);
      ASSERT_EQ(cx_->rebreak_count(), t.rebroken ? 1u : 0u);
      if (t.far_ink) {
        textlayout::Layout shifted = *layout;
        for (size_t g = 0; g < shifted.glyphs.size(); ++g)
          shifted.glyphs[g].x_offset += g % 7 == 0 ? 45.0f : (g % 11 == 0 ? -45.0f : 0.0f);
        textlayout::align(shifted, shifted.alignment);
        layout = TextLayout::make(std::move(shifted));
      }
      const GlyphBand band{.left = offset, .right = offset + 180};
      same_quads(layout, band, offset);
      const GlyphBand next{.left = offset + 150, .right = offset + 330};
      same_quads(layout, next, offset + 150);
    }
  }
}

// A long line in a narrow band prepares the glyphs near the band, not
// every glyph of the line.
TEST_F(Prepare, ABandedDrawPreparesOnlyTheGlyphsNearTheBand) {
  const TextLayout layout = shape(std::string(kSentence) + " " + std::string(kSentence) + " " +
                                  std::string(kSentence) + " " + std::string(kSentence));
  prepare(layout, 1, {.left = 300, .right = 400});
  const GlyphCacheEntry* entry = entry_of(layout);
  ASSERT_NE(entry, nullptr);
  EXPECT_GT(entry->glyphs.size(), 8u);
  EXPECT_LT(entry->glyphs.size(), 24u);
}

// A text edited near its end, drawn for the first time: the glyphs the
// edit left in place take their placements from the entry of the layout
// it was shaped from, whether that layout is still alive or went in the
// upkeep before the draw, and the quads are those a draw that looked every
// glyph up gives.
TEST_F(Prepare, AnEditedLayoutTakesThePlacementsTheEditLeft) {
  const std::string line = std::string(kSentence) + " " + std::string(kSentence);
  std::string edited = line;
  edited.insert(edited.size() - 4, "x");
  for (const bool source_alive : {true, false}) {
    make(TextRenderMode::Outline);
    std::optional<TextLayout> source = shape(line);
    const int all = static_cast<int>(prepare(*source).size());
    const TextLayout layout = shape(edited);
    if (!source_alive) {
      const base::Weak<textlayout::Layout> weak = source->downgrade();
      source.reset();
      // Unused for two generations, the cached source goes in an idle trim.
      for (int i = 0; i < 3; ++i)
        cx_->trim_caches();
      cx_->trim_idle_caches();
      ASSERT_FALSE(weak.upgrade()) << "the source went";
      cx_->frame_upkeep(false);
    }
    const std::vector<GlyphQuad> carried = prepare(layout);
    const int carried_fetches = fetches_;
    const std::vector<GlyphQuad> looked_up = prepare(clone_text_layout(layout));
    EXPECT_LT(carried_fetches, 12) << source_alive;
    EXPECT_GT(fetches_, all) << "the copy looks every glyph up";
    ASSERT_EQ(carried.size(), looked_up.size()) << source_alive;
    for (size_t i = 0; i < carried.size(); ++i) {
      EXPECT_EQ(carried[i].x, looked_up[i].x) << i;
      EXPECT_EQ(carried[i].y, looked_up[i].y) << i;
      EXPECT_EQ(carried[i].width, looked_up[i].width) << i;
      EXPECT_EQ(carried[i].atlas_x, looked_up[i].atlas_x) << i;
      EXPECT_EQ(carried[i].atlas_y, looked_up[i].atlas_y) << i;
      EXPECT_EQ(carried[i].text_offset, looked_up[i].text_offset) << i;
    }
  }
}

// Keys typed one a frame: each layout is drawn from the entry of the one
// before, in arrays an earlier key's entry left, and draws as a layout
// whose every glyph is looked up.
TEST_F(Prepare, EachKeyTypedTakesThePlacementsTheKeyBeforeLeft) {
  std::string text(kSentence);
  std::optional<TextLayout> before = shape(text);
  prepare(*before);
  for (int key = 0; key < 6; ++key) {
    text.insert(text.size() - 4, key % 2 == 0 ? "x" : "fi");
    const TextLayout layout = shape(text);
    before.reset();
    cx_->frame_upkeep(false);
    const std::vector<GlyphQuad> carried = prepare(layout);
    EXPECT_LT(fetches_, 12) << key;
    const std::vector<GlyphQuad> looked_up = prepare(clone_text_layout(layout));
    ASSERT_EQ(carried.size(), looked_up.size()) << key;
    for (size_t i = 0; i < carried.size(); ++i) {
      EXPECT_EQ(carried[i].x, looked_up[i].x) << key << " " << i;
      EXPECT_EQ(carried[i].atlas_x, looked_up[i].atlas_x) << key << " " << i;
      EXPECT_EQ(carried[i].atlas_y, looked_up[i].atlas_y) << key << " " << i;
      EXPECT_EQ(carried[i].text_offset, looked_up[i].text_offset) << key << " " << i;
    }
    before = layout;
  }
}

// Keys typed one a frame, each shaped before the upkeep that precedes its
// draw, as in a window: a key's entry is filled in the arrays of the entry
// of the key two before it, the source of the edit before, rather than in
// arrays allocated afresh, and draws as a layout whose every glyph is
// looked up.
TEST_F(Prepare, EachKeyTypedFillsItsEntryInTheArraysOfTheKeyTwoBefore) {
  std::string text(kSentence);
  std::optional<TextLayout> before = shape(text);
  prepare(*before);
  std::vector<const CachedGlyph*> arrays;
  std::vector<GlyphQuad> drawn;
  for (int key = 0; key < 6; ++key) {
    text.insert(text.size() - 4, "x");
    const TextLayout layout = shape(text);
    const base::Weak<textlayout::Layout> weak = before->downgrade();
    before.reset();
    // The layout the key was shaped from goes, as a window's does when the
    // key's layout takes its place.
    for (int i = 0; i < 3; ++i)
      cx_->trim_caches();
    cx_->trim_idle_caches();
    ASSERT_FALSE(weak.upgrade()) << key;
    cx_->frame_upkeep(false);
    drawn = prepare(layout);
    const GlyphCacheEntry* entry = entry_of(layout);
    ASSERT_NE(entry, nullptr) << key;
    arrays.push_back(entry->glyphs.data());
    if (key >= 2) {
      EXPECT_EQ(arrays[key], arrays[key - 2]) << key;
    }
    before = layout;
  }
  const std::vector<GlyphQuad> looked_up = prepare(clone_text_layout(*before));
  ASSERT_EQ(drawn.size(), looked_up.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].x, looked_up[i].x) << i;
    EXPECT_EQ(drawn[i].atlas_x, looked_up[i].atlas_x) << i;
    EXPECT_EQ(drawn[i].atlas_y, looked_up[i].atlas_y) << i;
  }
}

TEST_F(Prepare, DeadAndForgottenLayoutsLeaveTheCache) {
  {
    const TextLayout layout = shape(kSentence);
    prepare(layout);
    EXPECT_EQ(cx_->glyph_cache().entry_count(), 1u);
    cx_->forget_layout_glyphs(layout);
    EXPECT_EQ(cx_->glyph_cache().entry_count(), 0u);
    prepare(layout);
  }
  cx_->clear_layout_caches();
  const TextLayout other = shape("other");
  prepare(other);
  EXPECT_EQ(cx_->glyph_cache().entry_count(), 1u);
  EXPECT_GT(cx_->glyph_cache().total_bytes(), 0u);
}

TEST_F(Prepare, UpkeepDropsEntriesOfDeadLayouts) {
  {
    ShapeRequest request;
    request.text = "gone soon";
    request.style.font_size = 16;
    request.cache_mode = CacheMode::Bypass;
    const TextLayout layout = cx_->shape(request);
    prepare(layout);
  }
  EXPECT_EQ(cx_->glyph_cache().entry_count(), 1u);
  cx_->frame_upkeep(false);
  EXPECT_EQ(cx_->glyph_cache().entry_count(), 0u);
  EXPECT_EQ(cx_->glyph_cache().total_bytes(), 0u);
}

// A large cache is looked through a slice a frame: a dead layout's entry
// goes within eight frames, and the live ones stay.
TEST_F(Prepare, UpkeepDropsADeadEntryOfALargeCacheWithinEightFrames) {
  std::vector<TextLayout> live;
  for (int i = 0; i < 300; ++i) {
    live.push_back(shape("row " + std::to_string(i)));
    prepare(live.back());
  }
  {
    ShapeRequest request;
    request.text = "gone soon";
    request.style.font_size = 16;
    request.cache_mode = CacheMode::Bypass;
    prepare(cx_->shape(request));
  }
  ASSERT_EQ(cx_->glyph_cache().entry_count(), 301u);
  for (int frame = 0; frame < 8; ++frame)
    cx_->frame_upkeep(false);
  EXPECT_EQ(cx_->glyph_cache().entry_count(), 300u);
}

TEST(GlyphTableHash, IsFnv1a) {
  EXPECT_EQ(glyph_table_hash({}), 0xcbf29ce484222325u);
  const uint8_t a[] = {'a'};
  EXPECT_EQ(glyph_table_hash(a), 0xaf63dc4c8601ec8cu);
}

TEST_F(Prepare, ClusterGlyphsCarryTheirOffset) {
  const SharedShapedText set = cx_->shaped_text("ab c", 7, TextStyle{}, 1);
  struct Case {
    uint32_t offset;
    size_t quads;
  };
  // "b" starts a cluster; 4 is the closing record; 5 lies past the text.
  for (const Case c : {Case{1, 1}, Case{4, 0}, Case{5, 0}}) {
    std::vector<GlyphQuad> quads;
    emit_cluster_glyphs(*cx_, *set, c.offset, 0, 20, 1, quads);
    ASSERT_EQ(quads.size(), c.quads) << c.offset;
    for (const GlyphQuad& q : quads)
      EXPECT_EQ(q.text_offset, c.offset);
  }
}

}  // namespace
}  // namespace tarn
