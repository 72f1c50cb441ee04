#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/text_caches.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

class TextCaches : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  SharedShapedText shaped(std::string_view text) {
    return cx_->shaped_text(
        text, base::bytes_digest({reinterpret_cast<const uint8_t*>(text.data()), text.size()}),
        TextStyle{}, 1);
  }
  std::unique_ptr<TextContext> cx_;
};

// A text whose cache cost (64 per byte) passes the 3 MiB budget alone.
std::string over_budget_text(std::string_view words) {
  std::string text;
  while (text.size() < 64 * 1024)
    text += words;
  return text;
}

// The glyph records of cluster i.
std::span<const ShapedGlyph> glyphs_of(const ShapedText& s, size_t i) {
  return std::span(s.glyphs).subspan(s.clusters[i].first_glyph,
                                     s.clusters[i + 1].first_glyph - s.clusters[i].first_glyph);
}

bool on_64th_grid(float x) {
  return x * 64 == std::round(x * 64);
}

TEST_F(TextCaches, ShapedTextTwiceInOneFrameShapesOnce) {
  uint32_t before = cx_->shaped_count();
  SharedShapedText first = shaped("Shaped once");
  SharedShapedText second = shaped("Shaped once");
  EXPECT_EQ(cx_->shaped_count(), before + 1);
  EXPECT_TRUE(SharedShapedText::ptr_eq(first, second));
  // Another style is another entry.
  TextStyle bold;
  bold.weight = 700;
  SharedShapedText heavy = cx_->shaped_text("Shaped once", 1, bold, 1);
  EXPECT_FALSE(SharedShapedText::ptr_eq(first, heavy));
  EXPECT_EQ(cx_->shaped_text_count(), 2u);
}

TEST_F(TextCaches, StaleShapedTextGoesTwoTrimsAfterItsLastUse) {
  // Some 64 KB: alone over the budget once stale.
  SharedShapedText kept = shaped(over_budget_text("long ago "));
  ASSERT_EQ(cx_->shaped_text_count(), 1u);
  cx_->trim_caches();  // end of its generation g
  cx_->trim_caches();  // g + 1
  EXPECT_EQ(cx_->shaped_text_count(), 1u);
  cx_->trim_caches();  // g + 2: used neither now nor in the generation before
  EXPECT_EQ(cx_->shaped_text_count(), 0u);
  EXPECT_EQ(kept.strong_count(), 1u);  // the cache let its reference go
}

// A window that is not drawn keeps only what its last two generations
// used, however small the caches.
TEST_F(TextCaches, TheIdleTrimDropsWhatTheLastTwoGenerationsLeftUnused) {
  SharedShapedText old = shaped("long ago");
  cx_->trim_caches();
  cx_->trim_caches();
  SharedShapedText recent = shaped("last frame");
  cx_->trim_caches();
  SharedShapedText now = shaped("this frame");
  ASSERT_EQ(cx_->shaped_text_count(), 3u);
  cx_->trim_idle_caches();
  EXPECT_EQ(cx_->shaped_text_count(), 2u);
  EXPECT_EQ(old.strong_count(), 1u) << "the cache let the old text go";
  EXPECT_EQ(recent.strong_count(), 2u);
  EXPECT_EQ(now.strong_count(), 2u);
}

TEST_F(TextCaches, AHitStampsTheShapedTextAgain) {
  const std::string text = over_budget_text("used again ");
  shaped(text);
  cx_->trim_caches();
  cx_->trim_caches();
  shaped(text);
  cx_->trim_caches();
  cx_->trim_caches();
  EXPECT_EQ(cx_->shaped_text_count(), 1u);
}

TEST_F(TextCaches, ClustersFollowGraphemesWithTheirGlyphs) {
  // U+0301 has no precomposed form with q: two glyphs in one grapheme.
  SharedShapedText s = shaped("aq\u0301b");
  ASSERT_EQ(s->clusters.size(), 4u);
  EXPECT_EQ(s->clusters[0].offset, 0u);
  EXPECT_EQ(s->clusters[1].offset, 1u);
  EXPECT_EQ(s->clusters[2].offset, 4u);
  EXPECT_EQ(s->clusters[3].offset, 5u);
  EXPECT_EQ(glyphs_of(*s, 0).size(), 1u);
  EXPECT_EQ(glyphs_of(*s, 1).size(), 2u);
  EXPECT_EQ(glyphs_of(*s, 2).size(), 1u);
  EXPECT_EQ(s->clusters[3].first_glyph, s->glyphs.size());
  EXPECT_EQ(s->clusters[0].x, 0);
  for (size_t i = 0; i + 1 < s->clusters.size(); ++i) {
    EXPECT_LT(s->clusters[i].x, s->clusters[i + 1].x) << i;
    EXPECT_TRUE(on_64th_grid(s->clusters[i].x)) << i;
  }
  // The closing x is the layout width rounded up to 1/64.
  EXPECT_GE(s->clusters[3].x, s->layout->width);
  EXPECT_LT(s->clusters[3].x - s->layout->width, 1.0f / 64);
  // The glyph stands where its grapheme does.
  EXPECT_NEAR(glyphs_of(*s, 2)[0].x, s->clusters[2].x, 1.0f / 64);
  ASSERT_EQ(s->runs.size(), 1u);
  EXPECT_NE(s->runs[0].font.data, nullptr);
  EXPECT_GT(s->runs[0].font.size, 0);
}

TEST_F(TextCaches, AGraphemeNoClusterStartsInStandsWithTheOneBefore) {
  // A ligature makes one cluster of two graphemes.
  TextStyle style;
  style.family_kind = FamilyKind::Named;
  style.family = "DejaVu Sans";
  SharedShapedText s = cx_->shaped_text("ffi", 7, style, 1);
  const textlayout::Layout& layout = *s->layout;
  ASSERT_EQ(s->clusters.size(), 4u);
  ASSERT_LT(layout.clusters.size(), 3u) << "DejaVu Sans no longer ligates ffi";
  for (size_t i = 0; i < 3; ++i) {
    bool starts_cluster = std::any_of(layout.clusters.begin(), layout.clusters.end(),
                                      [&](const auto& c) { return c.text.start == i; });
    if (!starts_cluster) {
      EXPECT_EQ(s->clusters[i].x, s->clusters[i - 1].x) << i;
      EXPECT_TRUE(glyphs_of(*s, i).empty()) << i;
    }
  }
  EXPECT_EQ(s->clusters[3].first_glyph, layout.glyphs.size());
}

TEST_F(TextCaches, RightToLeftClustersRunRightToLeft) {
  SharedShapedText s = shaped("\u05e9\u05dc\u05d5\u05dd");  // shalom
  ASSERT_EQ(s->clusters.size(), 5u);
  ASSERT_TRUE(s->layout->rtl);
  // The first letter stands rightmost; the last at the start of the line.
  for (size_t i = 0; i + 2 < s->clusters.size(); ++i)
    EXPECT_GT(s->clusters[i].x, s->clusters[i + 1].x) << i;
  EXPECT_EQ(s->clusters[3].x, 0);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(glyphs_of(*s, i).size(), 1u) << i;
    EXPECT_NEAR(glyphs_of(*s, i)[0].x, s->clusters[i].x, 1.0f / 64) << i;
  }
  EXPECT_EQ(s->clusters[4].offset, 8u);
  EXPECT_EQ(s->clusters[4].first_glyph, 4u);
}

TEST_F(TextCaches, EmptyTextHasOnlyTheClosingRecord) {
  SharedShapedText s = shaped("");
  ASSERT_EQ(s->clusters.size(), 1u);
  EXPECT_EQ(s->clusters[0], (ShapedCluster{0, 0, 0}));
}

TEST_F(TextCaches, MotionShapingLeavesTheTextKeyMapAsItWas) {
  ShapeRequest wrapped;
  wrapped.text = "flying text";
  wrapped.max_width = 40;
  cx_->shape(wrapped);  // the text key now maps to the wrapped layout
  auto keys = cx_->layout_keys_by_text();
  size_t cached = cx_->cached_layouts().size();
  TextLayout layout = cx_->shape_for_motion("flying text", TextStyle{}, 1);
  EXPECT_EQ(layout->lines.size(), 1u);
  EXPECT_EQ(cx_->layout_keys_by_text(), keys);
  EXPECT_EQ(cx_->cached_layouts().size(), cached);
  EXPECT_EQ(layout.strong_count(), 1u);
  // A layout already cached is reused, and stays.
  ShapeRequest plain;
  plain.text = "flying text";
  TextLayout cached_plain = cx_->shape(plain);
  EXPECT_TRUE(
      TextLayout::ptr_eq(cx_->shape_for_motion("flying text", TextStyle{}, 1), cached_plain));
  EXPECT_EQ(cx_->cached_layouts().size(), cached + 1);
}

TEST_F(TextCaches, AHitMapsTheTextAgainOnceItsMappedLayoutWent) {
  ShapeRequest narrow;
  narrow.text = "mapped again";
  narrow.max_width = 40;
  ShapeRequest wide = narrow;
  wide.max_width = 400;
  cx_->shape(narrow);
  cx_->shape(wide);  // the text now maps to the wide layout
  cx_->trim_caches();
  for (int frame = 0; frame < 2; ++frame) {
    cx_->shape(narrow);
    cx_->trim_caches();
  }
  cx_->trim_idle_caches();  // the wide layout went unused for two generations
  ASSERT_EQ(cx_->cached_layouts().size(), 1u);
  EXPECT_TRUE(cx_->layout_keys_by_text().empty());
  cx_->shape(narrow);
  const auto& keys = cx_->layout_keys_by_text();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(cx_->cached_layouts().contains(keys.begin()->second));
}

TEST_F(TextCaches, TextNodeDirectionModes) {
  const char* hebrew = "\u05e9\u05dc\u05d5\u05dd";
  struct Case {
    DirectionSource mode;
    uint8_t value;
    const char* text;
    TextDirection direction;  // as shaping takes it
  };
  using enum DirectionSource;
  const Case cases[] = {
      {Unspecified, 1, "abc", TextDirection::Unspecified},
      {Explicit, 0, hebrew, TextDirection::LeftToRight},
      {Explicit, 1, "abc", TextDirection::RightToLeft},
      {FirstStrong, 0, hebrew, TextDirection::RightToLeft},
      {FirstStrong, 1, "abc", TextDirection::LeftToRight},
      {FirstStrong, 1, "123", TextDirection::RightToLeft},
      {FirstStrong, 0, "123", TextDirection::LeftToRight},
  };
  for (const Case& c : cases) {
    TextDescription node;
    node.text = c.text;
    node.direction_mode = c.mode;
    node.direction = c.value;
    TextLayout layout = cx_->shape_text_node(node, 1, 0, 0, 0);
    ShapeRequest r;
    r.text = c.text;
    r.direction = c.direction;
    EXPECT_TRUE(TextLayout::ptr_eq(cx_->shape(r), layout))
        << static_cast<int>(c.mode) << " " << c.text;
    if (c.direction != TextDirection::Unspecified) {
      EXPECT_EQ(layout->rtl, c.direction == TextDirection::RightToLeft)
          << static_cast<int>(c.mode) << " " << c.text;
    }
  }
}

TEST_F(TextCaches, UncachedTextNodeLeavesNoEntry) {
  TextDescription node;
  node.text = "leaving";
  node.uncached = true;
  size_t cached = cx_->cached_layouts().size();
  TextLayout layout = cx_->shape_text_node(node, 1, 1, 300, 3);
  EXPECT_EQ(cx_->cached_layouts().size(), cached);
  EXPECT_EQ(layout->alignment, textlayout::Alignment::Center);
}

TEST_F(TextCaches, PaintFlagsUnpackIntoTheShapingRequest) {
  std::vector<TextSpan> spans(1);
  spans[0].start = 0;
  spans[0].end = 4;
  spans[0].weight = 700;
  TextLayout painted = cx_->shape_for_paint("paint me", spans, TextStyle{}, 2, 1, 200,
                                            paint_shape_flags(true, TextDirection::RightToLeft, 3));
  ShapeRequest r;
  r.text = "paint me";
  r.spans = spans;
  r.scale = 2;
  r.max_width = 200;
  r.no_wrap = true;
  r.direction = TextDirection::RightToLeft;
  r.alignment = 3;
  EXPECT_TRUE(TextLayout::ptr_eq(cx_->shape(r), painted));
  EXPECT_EQ(paint_shape_flags(true, TextDirection::RightToLeft, 3), 0x030201u);
}

// One invalidated text is compared with each entry in place, more are
// looked up in the set: either way a text's layouts and paragraph lists go
// unless used this generation, and the other texts' stay.
TEST_F(TextCaches, TrimDropsInvalidatedTextsNotUsedThisGeneration) {
  struct Case {
    const char* name;
    std::vector<std::string> invalidated;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"one text edited away", {"edited away"}, {"left alone", "used this frame"}},
      {"one text used this frame",
       {"used this frame"},
       {"edited away", "left alone", "used this frame"}},
      {"every text", {"edited away", "left alone", "used this frame"}, {"used this frame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cx_ = TextContext::create({}, "Inter", "Inter");
    for (const char* text : {"edited away", "left alone"}) {
      ShapeRequest r;
      r.text = text;
      cx_->shape(r);
    }
    cx_->trim_caches();
    ShapeRequest fresh;
    fresh.text = "used this frame";
    cx_->shape(fresh);
    std::map<std::string, uint64_t> keys;
    for (const auto& [key, entry] : cx_->cached_layouts())
      keys[entry.layout->text] = entry.text_key;
    ASSERT_EQ(keys.size(), 3u);
    for (const std::string& text : c.invalidated)
      cx_->invalidate_text(keys.at(text));
    cx_->paragraphs.cache.emplace(
        1, ParagraphCacheEntry{SharedParagraphs::make(), keys.at(c.invalidated.front()), 0, 0});
    cx_->trim_caches();
    EXPECT_EQ(cx_->invalidated_text_count(), 0u);
    EXPECT_TRUE(cx_->paragraphs.cache.empty());
    std::vector<std::string> left;
    for (const auto& [key, entry] : cx_->cached_layouts())
      left.push_back(entry.layout->text);
    std::ranges::sort(left);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(cx_->layout_keys_by_text().size(), c.left.size());
  }
}

// An edited text is found by its key, with one layout or several (each
// width re-broken from another): each of its layouts and elisions goes
// unless used this generation, one that stayed goes at the next edit it
// is unused, and the other texts' stay.
TEST_F(TextCaches, AnEditedTextLosesEveryLayoutAndElisionItHas) {
  const auto shape_at = [&](const char* text, float width) {
    ShapeRequest r;
    r.text = text;
    r.max_width = width;
    return cx_->shape(r);
  };
  const auto text_key_of = [&](std::string_view text) {
    for (const auto& [key, entry] : cx_->cached_layouts())
      if (entry.layout->text == text) return entry.text_key;
    ADD_FAILURE() << "no layout of " << text;
    return uint64_t{0};
  };
  const auto layouts_of = [&](std::string_view text) {
    return std::ranges::count_if(cx_->cached_layouts(),
                                 [&](const auto& kv) { return kv.second.layout->text == text; });
  };
  shape_at("edited first", 100);
  cx_->trim_caches();
  cx_->invalidate_text(text_key_of("edited first"));
  cx_->trim_caches();
  ASSERT_EQ(layouts_of("edited first"), 0);

  TextLayout wide = shape_at("edited later", 200);
  shape_at("edited later", 100);
  shape_at("edited later", 60);
  shape_at("left alone", 100);
  const uint64_t edited = text_key_of("edited later");
  cx_->keep_truncation(1, wide, 0, 3, edited);
  cx_->keep_truncation(2, wide, 0, 3, text_key_of("left alone"));
  cx_->trim_caches();
  ASSERT_EQ(layouts_of("edited later"), 3);

  shape_at("edited later", 100);  // used in the generation of the edit
  cx_->invalidate_text(edited);
  cx_->trim_caches();
  EXPECT_EQ(layouts_of("edited later"), 1);
  EXPECT_EQ(layouts_of("left alone"), 1);
  EXPECT_EQ(cx_->truncation_count(), 1u);
  EXPECT_TRUE(cx_->find_truncation(2).has_value());

  cx_->invalidate_text(edited);
  cx_->trim_caches();
  EXPECT_EQ(layouts_of("edited later"), 0);
  EXPECT_EQ(layouts_of("left alone"), 1);
}

// The layouts listed beside their texts' last ones are listed again from
// the cache once evicted ones outnumber it: a text that keeps several
// layouts meanwhile stays found whole.
TEST_F(TextCaches, ATextKeepsItsLayoutsFoundWhileOthersComeAndGo) {
  const auto shape_at = [&](const std::string& text, float width) {
    ShapeRequest r;
    r.text = text;
    r.max_width = width;
    cx_->shape(r);
  };
  const auto layouts_of = [&](std::string_view text) {
    return std::ranges::count_if(cx_->cached_layouts(),
                                 [&](const auto& kv) { return kv.second.layout->text == text; });
  };
  for (int i = 0; i < 100; ++i) {
    for (const std::string& text : {std::string("kept"), "passing " + std::to_string(i)}) {
      shape_at(text, 300);
      shape_at(text, 200);
    }
    cx_->trim_caches();
    cx_->trim_idle_caches();
  }
  ASSERT_EQ(layouts_of("kept"), 2);
  EXPECT_LT(cx_->cached_layouts().size(), 20u) << "the passing texts went";
  uint64_t kept = 0;
  for (const auto& [key, entry] : cx_->cached_layouts())
    if (entry.layout->text == "kept") kept = entry.text_key;
  cx_->invalidate_text(kept);
  cx_->trim_caches();
  EXPECT_EQ(layouts_of("kept"), 0);
  EXPECT_EQ(layouts_of("passing 99"), 2);
}

// However a layout goes (an edit, a trim, a step's eviction, a re-break in
// place under motion shaping, or more at once than the cache lists), the
// text mapped to it loses its key, and every other text keeps its own,
// mapped to the layout it owns.
TEST_F(TextCaches, ATextLosesItsKeyWhicheverWayItsLayoutGoes) {
  const auto shape_at = [&](const std::string& text) {
    ShapeRequest r;
    r.text = text;
    r.max_width = 300;
    cx_->shape(r);
  };
  const auto text_key_of = [&](std::string_view text) {
    for (const auto& [key, entry] : cx_->cached_layouts())
      if (entry.layout->text == text) return entry.text_key;
    ADD_FAILURE() << "no layout of " << text;
    return uint64_t{0};
  };
  // Frames that use the kept text alone, then an idle trim.
  const auto idle = [&] {
    for (int frame = 0; frame < 3; ++frame) {
      shape_at("kept");
      cx_->trim_caches();
    }
    cx_->trim_idle_caches();
  };
  struct Case {
    const char* name;
    std::function<void()> go;
    size_t mapped;
  };
  const std::vector<Case> cases = {
      {"an edit",
       [&] {
         cx_->invalidate_text(text_key_of("going"));
         cx_->trim_caches();
       },
       1},
      {"an idle trim", idle, 1},
      {"a step's eviction",
       [&] {
         const auto before = cx_->layout_cache_keys();
         shape_at("new in the step");
         cx_->evict_new_layouts(before, 0);
       },
       2},
      {"a re-break in place under motion shaping",
       [&] {
         cx_->shape_for_motion("going", TextStyle{}, 1);
         cx_->trim_caches();
       },
       1},
      {"more at once than the cache lists",
       [&] {
         for (int i = 0; i < 20; ++i)
           shape_at("passing " + std::to_string(i));
         idle();
       },
       1},
  };
  for (const Case& c : cases) {
    cx_ = TextContext::create({}, "Inter", "Inter");
    shape_at("kept");
    shape_at("going");
    cx_->trim_caches();
    c.go();
    const auto& mapped = cx_->layout_keys_by_text();
    EXPECT_EQ(mapped.size(), c.mapped) << c.name;
    for (const auto& [text_key, layout_key] : mapped) {
      const auto cached = cx_->cached_layouts().find(layout_key);
      if (cached == cx_->cached_layouts().end()) {
        ADD_FAILURE() << c.name << ": a key maps to no cached layout";
        continue;
      }
      EXPECT_EQ(cached->second.text_key, text_key) << c.name;
    }
  }
}

TEST_F(TextCaches, ChangingFamiliesEmptiesEveryTextCache) {
  shaped("cached");
  cx_->paragraphs.cache.emplace(1, ParagraphCacheEntry{SharedParagraphs::make(), 1, 0, 0});
  cx_->invalidate_text(1);
  ASSERT_TRUE(cx_->set_families("DejaVu Sans", "DejaVu Sans Mono"));
  EXPECT_EQ(cx_->shaped_text_count(), 0u);
  EXPECT_TRUE(cx_->cached_layouts().empty());
  EXPECT_TRUE(cx_->paragraphs.cache.empty());
  EXPECT_EQ(cx_->invalidated_text_count(), 0u);
}

// A text that brings its own key and wraps at ninety pixels.
TextMeasureRequest wrapping_request(std::uint64_t key, FamilyKind family, bool allow_pretty) {
  TextMeasureRequest r;
  r.key = key;
  r.style.family_kind = family;
  r.text = base::Rc<std::string>::make("a few words that wrap at ninety pixels");
  r.allow_pretty = allow_pretty;
  return r;
}

// A text that brings its key finds, under its plain key, the layout its
// measure shaped at the same parameters, and none at others.
TEST_F(TextCaches, APlainKeyFindsTheLayoutItsMeasureShaped) {
  struct Case {
    const char* name;
    FamilyKind family;
    bool allow_pretty;
    MeasureParams params;
    MeasureParams other;
  };
  const Case cases[] = {
      {"unwrapped", FamilyKind::Primary, false, {false, 1, 0, 0, 0}, {false, 1, 1, 90, 0}},
      {"wrapped", FamilyKind::Primary, false, {false, 1, 1, 90, 0}, {false, 1, 1, 140, 0}},
      {"centred", FamilyKind::Primary, false, {false, 1, 1, 90, 1}, {false, 1, 1, 90, 0}},
      {"balanced", FamilyKind::Primary, true, {false, 1, 1, 90, 0}, {false, 1, 0, 0, 0}},
      {"monospace", FamilyKind::Monospace, true, {false, 2, 1, 90, 0}, {false, 2, 1, 91, 0}},
  };
  std::uint64_t key = 0x5eed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextMeasureRequest r = wrapping_request(++key, c.family, c.allow_pretty);
    const PlainMeasureKey plain{*r.key, c.family, r.blocks, c.allow_pretty};
    EXPECT_EQ(cx_->cached_plain_layout(plain, c.params), nullptr);
    const MeasuredText measured = cx_->measure_text(r, c.params, nullptr);
    const TextLayout* held = cx_->cached_plain_layout(plain, c.params);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get(), std::get<TextLayout>(measured).get());
    EXPECT_EQ(cx_->cached_plain_layout(plain, c.other), nullptr);
  }
}

// A layout the cache holds tells from which width the text wrapped is laid
// out as that very layout: asked there, the measure hands it back, and a
// hair narrower it breaks the text anew. Alignment in the width, balanced
// lines and lines a width broke tell no such width.
TEST_F(TextCaches, AHeldLayoutTellsFromWhichWidthItIsTheTextWrapped) {
  struct Case {
    const char* name;
    FamilyKind family;
    bool allow_pretty;
    MeasureParams params;
    bool alike;
  };
  const Case cases[] = {
      {"unwrapped", FamilyKind::Primary, false, {false, 1, 0, 0, 0}, true},
      {"unwrapped at a scale", FamilyKind::Primary, false, {false, 2, 0, 0, 0}, true},
      {"left", FamilyKind::Primary, false, {false, 1, 0, 0, 2}, true},
      {"monospace may balance", FamilyKind::Monospace, true, {false, 1, 0, 0, 0}, true},
      {"centred", FamilyKind::Primary, false, {false, 1, 0, 0, 3}, false},
      {"end", FamilyKind::Primary, false, {false, 1, 0, 0, 1}, false},
      {"balanced", FamilyKind::Primary, true, {false, 1, 0, 0, 0}, false},
      {"wrapped", FamilyKind::Primary, false, {false, 1, 1, 90, 0}, false},
  };
  std::uint64_t key = 0xa11e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextMeasureRequest r = wrapping_request(++key, c.family, c.allow_pretty);
    const PlainMeasureKey plain{*r.key, c.family, r.blocks, c.allow_pretty};
    EXPECT_FALSE(cx_->held_plain_layout(plain, c.params).has_value());
    const MeasuredText measured = cx_->measure_text(r, c.params, nullptr);
    const std::optional<HeldPlainLayout> held = cx_->held_plain_layout(plain, c.params);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->layout->get(), std::get<TextLayout>(measured).get());
    ASSERT_EQ(held->wrapped_alike_from.has_value(), c.alike);
    if (!c.alike) continue;
    const float from = *held->wrapped_alike_from;
    const auto wrapped_at = [&](float width) {
      MeasureParams p = c.params;
      p.wrap = 1;
      p.width = width;
      return std::get<TextLayout>(cx_->measure_text(r, p, nullptr)).get();
    };
    EXPECT_EQ(wrapped_at(from), held->layout->get());
    EXPECT_EQ(wrapped_at(from + 40), held->layout->get());
    EXPECT_NE(wrapped_at(std::nextafter(from, 0.0f)), held->layout->get());
  }
}

TEST(TextCacheCost, SixtyFourPerByteAndABaseCapped) {
  EXPECT_EQ(text_cache_cost(std::string(100, 'a')), 8448u);
  EXPECT_EQ(text_cache_cost(""), 2048u);
}

}  // namespace
}  // namespace tarn
