/*
 * A text context is driven from shaping requests down to the fonts it picks. Layouts are cached by
 * text and settings, a new width reuses shaped glyphs where it can, and characters the main family
 * lacks bring in fallback families that stay loaded. The tests observe this through counters,
 * handle identity and the number of registered faces. Changing the families drops the cached
 * layouts, while asking for the same ones keeps them. Render mode and atlas upkeep are covered as
 * well.
 */
#include "tarn-text/context.h"

#include <gtest/gtest.h>

#include "testing/font_folder.h"

namespace tarn {
namespace {

class Context : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "ui-monospace");
  }
  // With the defaults the text has no width limit and goes through the caches, so two equal calls
  // in one test may return the same layout.
  TextLayout shape(std::string_view text, std::optional<float> width = std::nullopt,
                   CacheMode cache_mode = CacheMode::UseCaches,
                   TextDirection direction = TextDirection::Unspecified) {
    ShapeRequest request;
    request.text = text;
    request.style.font_size = 16;
    request.scale = 1;
    request.max_width = width;
    request.cache_mode = cache_mode;
    request.direction = direction;
    return cx_->shape(request);
  }
  // The family of every run, in logical order.
  std::vector<std::string> run_families(const TextLayout& layout) {
    // A run holds an index into the layout's own font list; the font id and face index found there
    // lead to the face in the collection and then to its family. The lookup uses cx_, so the
    // layout must come from the current context.
    std::vector<std::string> names;
    for (const textlayout::Run& run : layout->runs) {
      const textlayout::FontRecord& font = layout->fonts[run.font];
      uint32_t face = *cx_->fonts.collection.find_face(font.font_id, font.face_index);
      names.push_back(cx_->fonts.collection.family(cx_->fonts.collection.face(face).family)->name);
    }
    return names;
  }
  std::unique_ptr<TextContext> cx_;
};

TEST_F(Context, BuiltInInterFaces) {
  // Asked for in lower case, so finding the family must not depend on the case of its name.
  std::optional<uint64_t> inter = cx_->fonts.collection.family_id("inter");
  ASSERT_TRUE(inter);
  EXPECT_EQ(cx_->fonts.collection.family(*inter)->faces.size(), 3u);
  EXPECT_TRUE(cx_->monospace_wanted());
  EXPECT_EQ(run_families(shape("Hello")), (std::vector<std::string>{"Inter"}));
}

TEST_F(Context, WidthChangeRebreaksWithoutReshaping) {
  std::string text = "The quick brown fox jumps over the lazy dog again and again";
  TextLayout wide = shape(text, 300.0f);
  TextLayout narrow = shape(text, 120.0f);
  // Two widths cost one shaping and one rebreak: the second call reuses the glyphs and only breaks
  // the lines again.
  EXPECT_EQ(cx_->shaped_count(), 1u);
  EXPECT_EQ(cx_->rebreak_count(), 1u);
  EXPECT_GT(narrow->lines.size(), wide->lines.size());
  // The wider layout is still held here, so the narrow one is a copy.
  EXPECT_FALSE(TextLayout::ptr_eq(wide, narrow));
  EXPECT_LE(wide->width, 300.0f);
  EXPECT_LE(narrow->width, 120.0f);
  // A full hit for the same width returns the cached layout.
  EXPECT_TRUE(TextLayout::ptr_eq(shape(text, 120.0f), narrow));
  EXPECT_EQ(cx_->shaped_count(), 1u);
}

// A text asked again at a width its lines already stand at takes the
// layout it has, which reads as the text shaped afresh at that width; any
// other width, alignment or limit breaks a copy.
TEST_F(Context, AWidthTheLinesStandAtSharesTheLayout) {
  struct Case {
    std::string text;
    float width;
    textlayout::Alignment alignment;
    uint32_t line_limit;
    bool shared;
  };
  using textlayout::Alignment;
  // A line limit of 0 means none. At 400 the text fits, so start and left alignment change nothing
  // and the layout is shared. A width of 60 forces a wrap, centre and end move the lines, and a
  // limit of 1 cuts the second line, so these need their own layout.
  const Case cases[] = {
      {"The quick brown fox", 400, Alignment::Start, 0, true},
      {"The quick brown fox", 400, Alignment::Left, 0, true},
      {"The quick brown fox\nand the dog", 400, Alignment::Start, 0, true},
      {"The quick brown fox", 60, Alignment::Start, 0, false},
      {"The quick brown fox", 400, Alignment::Center, 0, false},
      {"The quick brown fox", 400, Alignment::End, 0, false},
      {"The quick brown fox\nand the dog", 400, Alignment::Start, 1, false},
  };
  for (const Case& c : cases) {
    // Starting each case with a new context puts shaped_count at zero and keeps layouts of the
    // previous case out of the cache.
    cx_ = TextContext::create({}, "Inter", "ui-monospace");
    ShapeRequest request;
    request.text = c.text;
    request.style.font_size = 16;
    request.scale = 1;
    request.alignment = static_cast<uint8_t>(c.alignment);
    request.allow_pretty = true;
    // This handle stays alive through the comparison, so an unshared result has to be a separate
    // layout and not this one changed in place.
    const TextLayout unbroken = cx_->shape(request);
    request.max_width = c.width;
    request.line_limit = c.line_limit;
    const TextLayout at_width = cx_->shape(request);
    EXPECT_EQ(cx_->shaped_count(), 1u) << c.text;
    EXPECT_EQ(TextLayout::ptr_eq(unbroken, at_width), c.shared) << c.text << " at " << c.width;
    // The bypass comes after the shaped_count check because it shapes again and would raise the
    // count. Its layout never met the cache, which makes it the reference for every field compared
    // below.
    request.cache_mode = CacheMode::Bypass;
    const TextLayout fresh = cx_->shape(request);
    ASSERT_EQ(at_width->lines.size(), fresh->lines.size()) << c.text;
    for (size_t i = 0; i < fresh->lines.size(); ++i) {
      const textlayout::Line& a = at_width->lines[i];
      const textlayout::Line& b = fresh->lines[i];
      EXPECT_EQ(a.text.start, b.text.start) << c.text;
      EXPECT_EQ(a.text.end, b.text.end) << c.text;
      EXPECT_EQ(a.break_reason, b.break_reason) << c.text;
      EXPECT_EQ(a.offset, b.offset) << c.text;
      EXPECT_EQ(a.advance, b.advance) << c.text;
      EXPECT_EQ(a.metrics.baseline, b.metrics.baseline) << c.text;
    }
    EXPECT_EQ(at_width->width, fresh->width) << c.text;
    EXPECT_EQ(at_width->height, fresh->height) << c.text;
    EXPECT_EQ(at_width->cluster_pens, fresh->cluster_pens) << c.text;
  }
}

TEST_F(Context, OutsideTextNeverFails) {
  EXPECT_TRUE(shape("")->lines.empty());
  // The samples hold bytes that are not valid UTF-8, a three-byte sequence cut short, control
  // characters with empty lines, and an emoji followed by a joiner with nothing to join. Each must
  // still give at least one line, while empty text gives none.
  const char* texts[] = {"\xFF\xFE broken \xC3", "\xE0\xB8", "tab\there\n\n\r\n",
                         "\xF0\x9F\x98\x80\xE2\x80\x8D"};
  for (const char* text : texts) {
    TextLayout layout = shape(text, 50.0f);
    EXPECT_FALSE(layout->lines.empty()) << text;
  }
}

TEST_F(Context, BypassingTheCacheShapesEveryTime) {
  shape("abc", std::nullopt, CacheMode::Bypass);
  shape("abc", std::nullopt, CacheMode::Bypass);
  EXPECT_EQ(cx_->shaped_count(), 2u);
  // Bypassing works both ways: the second call finds no stored layout because the first one left
  // none.
  EXPECT_TRUE(cx_->cached_layouts().empty());
}

TEST_F(Context, DirectionsKeyApart) {
  TextLayout ltr = shape("abc", std::nullopt, CacheMode::UseCaches, TextDirection::LeftToRight);
  // Only the direction differs from the call before. If it were not part of the cache key, this
  // would return the left-to-right layout.
  TextLayout rtl = shape("abc", std::nullopt, CacheMode::UseCaches, TextDirection::RightToLeft);
  EXPECT_FALSE(TextLayout::ptr_eq(ltr, rtl));
  EXPECT_FALSE(ltr->rtl);
  EXPECT_TRUE(rtl->rtl);
}

TEST_F(Context, ScriptFallbackIsRequestedOnce) {
  TextLayout hebrew = shape("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  EXPECT_EQ(cx_->fallback_state().requested_scripts, 1u);  // the Hebr row
  size_t faces = cx_->fonts.collection.faces().size();
  std::vector<std::string> families = run_families(hebrew);
  ASSERT_EQ(families.size(), 1u);
  EXPECT_NE(families[0], "Inter");
  // These letters do not occur in the first text, so the unchanged face count shows that fallback
  // is settled for the script and not letter by letter.
  shape("\xD7\x90\xD7\x91");
  EXPECT_EQ(cx_->fonts.collection.faces().size(), faces);
}

TEST_F(Context, MixedScriptsAndEmojiPickTheirFamilies) {
  TextLayout layout = shape(
      "Hi \xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 "
      "\xF0\x9F\x98\x80");
  std::vector<std::string> families = run_families(layout);
  // Three runs mean that the spaces join a neighbouring run and do not form runs of their own.
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0], "Inter");
  EXPECT_NE(families[1].find("Thai"), std::string::npos) << families[1];
  EXPECT_EQ(families[2], "Noto Color Emoji");
  ASSERT_TRUE(cx_->fallback_state().emoji_family);
  EXPECT_EQ(*cx_->fallback_state().emoji_family, "Noto Color Emoji");
  EXPECT_EQ(cx_->fallback_state().fallback_families.back(), "Noto Color Emoji");
  // Each face is loaded once: the same text again registers nothing.
  size_t faces = cx_->fonts.collection.faces().size();
  // Another emoji and another Thai letter, so the layout cache cannot answer and the fallback
  // fonts themselves must be reused.
  shape("\xF0\x9F\x98\x83 \xE0\xB8\xA1");
  EXPECT_EQ(cx_->fonts.collection.faces().size(), faces);
}

TEST_F(Context, CjkFallbackFollowsTheInferredLanguage) {
  // The text opens with kana, which only Japanese uses, and then has Han characters that several
  // languages share. The Korean text after it, in the same context, must not inherit the Japanese
  // choice.
  std::vector<std::string> japanese =
      run_families(shape("\xE3\x81\xB2\xE3\x82\x89\xE6\x97\xA5\xE6\x9C\xAC"));
  ASSERT_FALSE(japanese.empty());
  EXPECT_EQ(japanese[0], "Noto Sans CJK JP");
  std::vector<std::string> korean = run_families(shape("\xED\x95\x9C\xEA\xB5\xAD"));
  ASSERT_FALSE(korean.empty());
  EXPECT_EQ(korean[0], "Noto Sans CJK KR");
}

TEST_F(Context, AsciiNeverTriggersFallback) {
  shape("plain ASCII text, 123!");
  // Inter covers these characters, so neither the code point list nor the script bits are touched.
  EXPECT_TRUE(cx_->fallback_state().handled_code_points.empty());
  EXPECT_EQ(cx_->fallback_state().requested_scripts, 0u);
}

TEST_F(Context, FamilyChanges) {
  shape("cached");
  // The result tells whether anything changed. Equal names return false and leave the cached
  // layout in place.
  EXPECT_FALSE(cx_->set_families("Inter", "ui-monospace"));
  EXPECT_FALSE(cx_->cached_layouts().empty());
  EXPECT_TRUE(cx_->set_families("Nonexistent Family", "Another Missing"));
  EXPECT_TRUE(cx_->cached_layouts().empty());
  // With both families missing, even plain ASCII has to go through fallback, unlike under Inter.
  EXPECT_TRUE(cx_->fallback_state().handled_code_points.contains(U'A'));
  size_t faces = cx_->fonts.collection.faces().size();
  EXPECT_TRUE(cx_->set_families("Missing Three", "Missing Four"));
  // A second pair of missing names finds the fallback faces already registered and adds none.
  EXPECT_EQ(cx_->fonts.collection.faces().size(), faces);
  EXPECT_EQ(cx_->fonts.attempted_names.count("Nonexistent Family"), 1u);
}

// Shaping asks for the font stacks once a text: the same stack comes back
// until the families it was made from change.
TEST_F(Context, FontStacksAreKeptUntilTheirFamiliesChange) {
  TextStyle primary;
  TextStyle named;
  named.family_kind = FamilyKind::Named;
  named.family = "DejaVu Sans";
  const textlayout::FamilyStack first = cx_->base_stack(primary);
  // Comparing the handles shows that the stack is kept; the comparisons through * below look at
  // the names inside.
  EXPECT_EQ(cx_->base_stack(primary), first);
  const textlayout::FamilyStack mono = cx_->monospace_stack();
  EXPECT_EQ(cx_->monospace_stack(), mono);
  const textlayout::FamilyStack dejavu = cx_->base_stack(named);
  ASSERT_FALSE(dejavu->empty());
  EXPECT_EQ(dejavu->front(), "DejaVu Sans");
  EXPECT_EQ(*cx_->base_stack(primary), *first);
  EXPECT_TRUE(cx_->set_families("DejaVu Sans", "ui-monospace"));
  const textlayout::FamilyStack changed = cx_->base_stack(primary);
  ASSERT_FALSE(changed->empty());
  EXPECT_EQ(changed->front(), "DejaVu Sans");
  // The old stack is still held by first, so it can be read after the families changed and
  // compared with the new one.
  EXPECT_NE(*changed, *first);
}

TEST_F(Context, FollowsTheThreadsFontConfig) {
  EXPECT_FALSE(cx_->follow_font_config());
  set_font_config("Inter", "ui-monospace");
  uint64_t generation = thread_font_config().generation;
  set_font_config("Inter", "ui-monospace");
  // Setting the same families again must not advance the generation, since a context uses that
  // number to tell whether it has to follow.
  EXPECT_EQ(thread_font_config().generation, generation);
  shape("kept");
  EXPECT_FALSE(cx_->follow_font_config());  // the same families keep the caches
  EXPECT_FALSE(cx_->cached_layouts().empty());
  set_font_config("DejaVu Sans", "ui-monospace");
  EXPECT_TRUE(cx_->follow_font_config());
  EXPECT_TRUE(cx_->cached_layouts().empty());
  // The families set for the thread win over those passed in, and the returned generation marks
  // the new context as up to date.
  auto [made, followed] = make_text_context({"Inter", "Inter"}, {});
  EXPECT_EQ(made->primary_family(), "DejaVu Sans");
  EXPECT_EQ(followed, thread_font_config().generation);
}

TEST_F(Context, RenderModesSettleWithoutTheSystemRasteriser) {
  struct Case {
    TextRenderMode request, effective;
    bool first_flag, automatic;
  };
  // The automatic flag is true in just the two cases where the request was replaced by another
  // mode. All cases run on one context, so each call must overwrite what the last one left.
  for (Case c : {Case{TextRenderMode::SystemPerChannel, TextRenderMode::SystemGrey, false, true},
                 Case{TextRenderMode::PerChannel, TextRenderMode::Outline, false, true},
                 Case{TextRenderMode::Grey, TextRenderMode::Grey, true, false},
                 Case{TextRenderMode::OutlineHinted, TextRenderMode::OutlineHinted, true, false},
                 Case{TextRenderMode::OutlineExact, TextRenderMode::OutlineExact, false, false}}) {
    EXPECT_EQ(cx_->set_text_render_mode(c.request), c.effective);
    EXPECT_EQ(cx_->raster_config().darkening, c.first_flag);
    EXPECT_EQ(cx_->automatic_request(), c.automatic);
  }
}

// Without a mask-batch host the upkeep never asks for a later frame; its
// flag keeps every atlas page in use for the coming frame.
TEST_F(Context, UpkeepWantsNoWakeAndItsFlagKeepsThePages) {
  ASSERT_GE(cx_->atlas.page_count(), 1u);
  EXPECT_EQ(cx_->frame_upkeep(false), std::nullopt);
  EXPECT_EQ(cx_->atlas.page(0).use, 0);
  EXPECT_EQ(cx_->frame_upkeep(true), std::nullopt);
  // The mark is set to 2 by an upkeep that keeps the pages and drops by one in a plain upkeep,
  // giving 0, 2, 1 over the three calls.
  EXPECT_EQ(cx_->atlas.page(0).use, 2);
  cx_->frame_upkeep(false);
  EXPECT_EQ(cx_->atlas.page(0).use, 1);
}

TEST_F(Context, FontResolution) {
  std::optional<textlayout::ResolvedFont> bold =
      cx_->query_font({FontFamilySpecTag::Primary, {}}, 600, false);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->attributes.weight, 600);
  std::optional<textlayout::ResolvedFont> mono =
      cx_->query_font({FontFamilySpecTag::Monospace, {}}, 400, false);
  ASSERT_TRUE(mono);
  const textlayout::Face& face = cx_->fonts.collection.face(mono->face);
  EXPECT_EQ(cx_->fonts.collection.family(face.family)->name, "DejaVu Sans Mono");
  // The generic name "ui-monospace" has been resolved to a real family, so the chain holds that
  // name and not the one given to create.
  EXPECT_EQ(*cx_->monospace_chain(), (std::vector<std::string>{"DejaVu Sans Mono"}));
  // Static faces have no hidden axes; the empty answer is cached too.
  auto settings = cx_->variation_settings({FontFamilySpecTag::Primary, {}}, 400, false);
  EXPECT_TRUE(settings->empty());
  // settings keeps the first answer alive, so its address cannot be reused and an equal pointer
  // proves that the cached object came back.
  EXPECT_EQ(cx_->variation_settings({FontFamilySpecTag::Primary, {}}, 400, false).get(),
            settings.get());
}

}  // namespace
}  // namespace tarn
