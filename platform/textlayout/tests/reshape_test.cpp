#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/textlayout/reanalysis.h"
#include "platform/textlayout/tests/fixture.h"
#include "platform/textlayout/text_edit.h"
#include "testing/font_folder.h"

namespace textlayout {
namespace {

// Latin with kerning and ligatures, Hebrew and Arabic (joining), and
// Devanagari conjuncts, each from the one family stack.
class Reshape : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    for (const char* file : {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", test::kDejaVuSans,
                             "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"})
      ASSERT_FALSE(fonts_.register_file(file).empty()) << file;
  }

  Layout build(std::string_view text, const Layout* previous) {
    return build_in(context_, text, previous);
  }
  Layout build_in(LayoutContext& context, std::string_view text, const Layout* previous) {
    RangedBuilder builder(text, 1.5f, Direction::Auto);
    builder.push_default(prop::Families{
        test::stack_of({"Inter", "DejaVu Sans", "Noto Sans Arabic", "Noto Sans Devanagari"})});
    builder.push_default(prop::FontSize{15});
    builder.push_default(prop::LetterSpacing{0.25f});
    builder.push(prop::Weight{700}, 4, 9);
    return builder.build(context, fonts_, previous);
  }

  // A layout built from its text's predecessor equals a fresh one in
  // every run, cluster and glyph.
  static void expect_fresh(const Layout& reused, const Layout& fresh) {
    EXPECT_EQ(reused.text, fresh.text);
    EXPECT_EQ(reused.scale, fresh.scale);
    EXPECT_EQ(reused.rtl, fresh.rtl);
    EXPECT_TRUE(reused.styles == fresh.styles);
    EXPECT_EQ(reused.coords, fresh.coords);
    ASSERT_EQ(reused.fonts.size(), fresh.fonts.size());
    for (size_t i = 0; i < fresh.fonts.size(); ++i) {
      EXPECT_EQ(reused.fonts[i].font_id, fresh.fonts[i].font_id);
      EXPECT_EQ(reused.fonts[i].face_index, fresh.fonts[i].face_index);
    }
    ASSERT_EQ(reused.inline_boxes.size(), fresh.inline_boxes.size());
    ASSERT_EQ(reused.runs.size(), fresh.runs.size());
    for (size_t i = 0; i < fresh.runs.size(); ++i) {
      const textlayout::Run &a = reused.runs[i], &b = fresh.runs[i];
      EXPECT_TRUE(a.font == b.font && a.text == b.text && a.clusters == b.clusters &&
                  a.bidi_level == b.bidi_level && a.style == b.style && a.script == b.script &&
                  a.coords == b.coords && a.font_size == b.font_size)
          << "run " << i;
      EXPECT_TRUE(a.synthetic_oblique == b.synthetic_oblique &&
                  a.metrics.ascent == b.metrics.ascent && a.metrics.descent == b.metrics.descent)
          << "run " << i;
    }
    ASSERT_EQ(reused.clusters.size(), fresh.clusters.size());
    for (size_t i = 0; i < fresh.clusters.size(); ++i) {
      const Cluster &a = reused.clusters[i], &b = fresh.clusters[i];
      EXPECT_TRUE(a.text == b.text && a.glyphs == b.glyphs && a.advance == b.advance &&
                  a.run == b.run && a.break_after == b.break_after &&
                  a.whitespace == b.whitespace && a.space == b.space &&
                  a.hard_break == b.hard_break && a.cut_safe == b.cut_safe)
          << "cluster " << i << " at " << b.text.start;
    }
    ASSERT_EQ(reused.glyphs.size(), fresh.glyphs.size());
    for (size_t i = 0; i < fresh.glyphs.size(); ++i) {
      const Glyph &a = reused.glyphs[i], &b = fresh.glyphs[i];
      EXPECT_TRUE(a.id == b.id && a.advance == b.advance && a.x_offset == b.x_offset &&
                  a.y_offset == b.y_offset)
          << "glyph " << i;
    }
  }

  FontCollection fonts_;
  LayoutContext context_;
};

uint64_t char_count(std::string_view text) {
  return static_cast<uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// One step of a random walk: a character deleted, or one of the pieces
// inserted, at a character boundary of the text.
std::string random_edit(const std::string& text, const std::vector<std::string>& pieces,
                        std::mt19937& random) {
  std::vector<size_t> boundaries;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      boundaries.push_back(i);
  const size_t at = boundaries[random() % boundaries.size()];
  std::string next = text;
  if (random() % 3 == 0 && at < text.size()) {
    const size_t end = *std::upper_bound(boundaries.begin(), boundaries.end(), at);
    next.erase(at, end - at);
  } else {
    next.insert(at, pieces[random() % pieces.size()]);
  }
  return next;
}

struct Edit {
  const char* before;
  const char* after;
};

TEST_F(Reshape, EditedTextsShapeAsFreshOnes) {
  const Edit edits[] = {
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaxaaaaaaaaaaaaaaaaaaaaa"},
      {"aaaaaaaaaaaaaaaaaaaxaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"The quick brown fox", "The quick brown fox jumps"},
      {"The quick brown fox", "Xhe quick brown fox"},
      {"AVAVAVAV WAVE To Ty", "AVAVAVAV WAVE Tyo To Ty"},
      {"an office of fine flowers", "an offfice of fine flowers"},
      {"an office of fine flowers", "an ofice of fine flowers"},
      {"-> => <- !=", "--> => <-- !=="},
      {"cafe au lait", "cafe\xCC\x81 au lait"},
      {"cafe\xCC\x81 au lait", "caf\xCC\x81 au lait"},
      {"e\xCC\x81\xCC\xA3 marks e\xCC\x81", "e\xCC\xA3 marks e\xCC\x81\xCC\x81"},
      {"abc \xD7\x90\xD7\x91\xD7\x92 def", "abc \xD7\x90\xD7\x93\xD7\x91\xD7\x92 def"},
      {"abc \xD7\x90\xD7\x91\xD7\x92 def",
       "abc \xD7\x90\xD7\x91\xD7\x92"
       "def"},
      {"abc def ghi", "abc \xD7\x90 def ghi"},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
       "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA8\xD8\xA7 "
       "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
       "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xA7\xD9\x84\xD9\x85"},
      {"\xD9\x84\xD8\xA7 ab \xD9\x84",
       "\xD9\x84\xD8\xA7 a\xD9\x80"
       "b \xD9\x84"},
      {"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 x",
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0"
       "\xA5\x87 x"},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 \xE0\xA4\x95",
       "\xE0\xA4\x95\xE0\xA4\xB7 \xE0\xA4\x95"},
      {"bold stays bold and plain", "bo stays bold and plain"},
      {"line one\nline two", "line one\nline\ntwo"},
      // Hyphens, joiners and arrows after Arabic in a paragraph of their
      // own run left to right in the Arabic script: HarfBuzz shapes such a
      // run turned round unless it holds a digit and no letter, which a
      // window around the edit (first) or the kept glyphs (then a digit
      // typed and deleted far from the joiners) may not share with it.
      {"fATAR\xD9\x85 ->-->-\n-\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D"
       "---->>1>>>>\xE0\xA4\x95\xD9\x80\xD9\x80\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\x95",
       "fATAR\xD9\x85 ->----\n-\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D"
       "---->>1>>>>\xE0\xA4\x95\xD9\x80\xD9\x80\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\x95"},
      {"abcdef \xD9\x85\n-\xE2\x80\x8D\xE2\x80\x8D->->->->->->->->",
       "abcdef \xD9\x85\n-\xE2\x80\x8D\xE2\x80\x8D->->->->->->->->1"},
      {"abcdef \xD9\x85\n-\xE2\x80\x8D\xE2\x80\x8D->->->->->->->->1",
       "abcdef \xD9\x85\n-\xE2\x80\x8D\xE2\x80\x8D->->->->->->->->"},
      // A ligature or kerned pair across the edit point.
      {"a-->b a-->b", "a--->b a-->b"},
      {"a<->b =>", "a<-->b =>"},
      {"a<-->b =>", "a<->b =>"},
      {"baffle", "bafflle"},
      {"AVATAR WAVE", "AVAXTAR WAVE"},
      {"AVAXTAR WAVE", "AVATAR WAVE"},
      {"short", ""},
      {"", "grown from nothing"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(std::string(edit.before) + " -> " + edit.after);
    const Layout old = build(edit.before, nullptr);
    expect_fresh(build(edit.after, &old), build(edit.after, nullptr));
  }
}

// Edits inside chains of "->" and "-->" beside Devanagari viramas: each
// hyphen, arrowhead and virama is a syllable of its own, and HarfBuzz's
// dotted circle on a broken cluster hangs on how many syllables stand
// before it, so an edit changes glyphs far beyond any window while every
// cut stays safe to break. Such runs are shaped whole; the plain edit
// stays on the fast path of a window a few characters each side.
TEST_F(Reshape, EditsBesideBrokenClustersShapeAsFreshOnes) {
  struct Case {
    const char* before;
    const char* after;
    bool fast;  // a window around the edit, else the whole run it is in
  };
  const Case cases[] = {
      {"a\xE0\xA4\x95"
       "fice AT \xE0\xA5\x8D\xE0\xA4\x95-\xE0\xA5\x8D>-->-->-\xE0\xA5\x8D>>>\xE0\xA5\x8D\xE0"
       "\xA4\xB7"
       "a",
       "a\xE0\xA4\x95"
       "fice AT \xE0\xA5\x8D\xE0\xA4\x95->-\xE0\xA5\x8D>-->-->-\xE0\xA5\x8D>>>\xE0\xA5\x8D\xE0"
       "\xA4\xB7"
       "a",
       false},
      {"f ce AVATAR \xD9\x84"
       "e\xE0\xA5\x8D\xE0\xA5\x8D\xD9\x84->\xD9\x84\xE0\xA5\x8D-->-\xE0\xA5\x8D------\xE0\xA5\x8D>>"
       ">>>>>>"
       "\xE0\xA5\x8D \xE0\xA5\x8D\xCC\x81\xD8\xA7To\xD9\x85 "
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xD9\x84",
       "f ce AVATAR \xD9\x84"
       "e\xE0\xA5\x8D\xE0\xA5\x8D\xD9\x84->\xD9\x84\xE0\xA5\x8D-->-\xE0\xA5\x8D\xE0\xA5\x8D------"
       "\xE0\xA5\x8D"
       ">>>>>>>>\xE0\xA5\x8D \xE0\xA5\x8D\xCC\x81\xD8\xA7To\xD9\x85 "
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xD9\x84",
       false},
      {"The quick brown fox jumps over the lazy dog -> home",
       "The quick brown fox jumpxs over the lazy dog -> home", true},
  };
  // Five characters each side of the edit, and as many again of margin.
  constexpr uint64_t kWindowBytes = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    const Layout old = build(c.before, nullptr);
    const uint64_t shaped_before = context_.shaped_bytes();
    const Layout reused = build(c.after, &old);
    const uint64_t shaped = context_.shaped_bytes() - shaped_before;
    const uint32_t at = find_text_edit(c.before, c.after).start;
    const auto run = std::find_if(reused.runs.begin(), reused.runs.end(),
                                  [&](const textlayout::Run& r) { return r.text.contains(at); });
    ASSERT_NE(run, reused.runs.end());
    if (c.fast) {
      EXPECT_LE(shaped, kWindowBytes);
      EXPECT_LT(shaped, run->text.size());
    } else {
      EXPECT_GE(shaped, run->text.size());
    }
    expect_fresh(reused, build(c.after, nullptr));
  }
}

// Every single-character insertion and deletion near lookups whose
// context spans a few characters, each built from the layout before it:
// Inter's contextual forms (a raised colon between digits, a
// multiplication sign between numbers, arrows of hyphens), Arabic joining
// through a tatweel, a non-joiner and a transparent mark, Devanagari
// conjuncts, reph and a joiner, and emoji joined by ZWJ with a skin tone.
// A splice window meets each lookup at every distance from its cuts and
// margins.
TEST_F(Reshape, EditsBesideContextualLookupsShapeAsFreshOnes) {
  ASSERT_FALSE(fonts_.register_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf").empty());
  const std::optional<uint64_t> emoji = fonts_.family_id("Noto Color Emoji");
  ASSERT_TRUE(emoji);
  fonts_.set_fallbacks({kEmojiScript, ""}, {*emoji});
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"at 12:30 or 1x2 a-->b <=> 10x20 ok", {"1", "x", "-", ":"}},
      {"1::::::::::a 10::::::::::2 a::::::::2", {"0", "1", ":", "a"}},
      {"\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x80\xD9\x8A\xD8\xA9 "
       "\xD9\x85\xD8\xB1\xE2\x80\x8C\xD8\xAD\xD8\xA8\xD9\x8E\xD8\xA7",
       {"\xD8\xA8", "\xD9\x80", "\xE2\x80\x8C", "\xD9\x8E", " "}},
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0 "
       "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8"
       "\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",
       {"\xE0\xA5\x8D", "\xE0\xA4\xB0", "\xE0\xA4\x95", "\xE2\x80\x8D"}},
      // Joining and kerning reach past any number of format characters: an
      // Arabic letter takes its form from a joiner typed after the marks
      // left to right, and capitals kern across word joiners.
      {"office \xD9\x85"
       "\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F"
       "\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F"
       "\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F\xE2\x80\x8F"
       "\xE2\x80\x8F"
       " x",
       {"\xE2\x80\x8D", "\xD9\x84"}},
      {"A\xE2\x81\xA0\xE2\x81\xA0\xE2\x81\xA0\xE2\x81\xA0\xE2\x81\xA0\xE2\x81\xA0\xE2\x81"
       "\xA0\xE2\x81\xA0\xE2\x81\xA0o",
       {"V", "T"}},
      {"a \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 b "
       "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD c",
       {"\xE2\x80\x8D", "\xF0\x9F\x91\xA9", "\xF0\x9F\x8F\xBD", "x"}},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    const Layout old = build(text, nullptr);
    std::vector<std::string> edited;
    for (size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
      size_t end = at + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
      if (at < text.size()) edited.push_back(std::string(text).erase(at, end - at));
      for (const std::string& piece : c.pieces)
        edited.push_back(std::string(text).insert(at, piece));
    }
    for (const std::string& next : edited) {
      SCOPED_TRACE(text + " -> " + next);
      expect_fresh(build(next, &old), build(next, nullptr));
      if (HasFailure()) return;
    }
  }
}

// A key typed into a long word reshapes one character each side of it and
// a margin of five beyond, whatever the word's length.
TEST_F(Reshape, AKeyTypedIntoALongWordShapesAWindowOfThirteenCharacters) {
  const std::string before(200, 'a');
  const std::string after = std::string(100, 'a') + "x" + std::string(100, 'a');
  const Layout old = build(before, nullptr);
  const uint64_t shaped_before = context_.shaped_bytes();
  const Layout typed = build(after, &old);
  EXPECT_EQ(context_.shaped_bytes() - shaped_before, 13U);
  expect_fresh(typed, build(after, nullptr));
}

// A long walk of random edits, each built from the last layout, as typing
// builds every layout from the one before.
TEST_F(Reshape, ARandomWalkOfEditsStaysFresh) {
  const std::vector<std::string> pieces = {"a",
                                           "f",
                                           "i",
                                           "fi",
                                           " ",
                                           "AV",
                                           "To",
                                           "e\xCC\x81",
                                           "\xCC\x81",
                                           "\xD7\x90",
                                           "\xD9\x84",
                                           "\xD8\xA7",
                                           "\xD9\x85",
                                           "\xE0\xA4\x95",
                                           "\xE0\xA5\x8D",
                                           "\xE0\xA4\xB7",
                                           "->",
                                           "1"};
  std::mt19937 random(7);
  std::string text =
      "office AVATAR \xD9\x84\xD8\xA7\xD9\x85 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 To";
  Layout last = build(text, nullptr);
  for (int step = 0; step < 300 && !HasFailure(); ++step) {
    const std::string next = random_edit(text, pieces, random);
    SCOPED_TRACE(text + " -> " + next);
    Layout reused = build(next, &last);
    expect_fresh(reused, build(next, nullptr));
    last = std::move(reused);
    text = next;
  }
}

// The context keeps a build's arrays for the next: whatever the texts
// before, each builds as in a context that built nothing, shorter after
// longer, plain after mixed, and with a layout to take glyphs from.
TEST_F(Reshape, AContextThatBuiltOtherTextsBuildsAsAFreshOne) {
  const std::string mixed =
      "office AVATAR \xD9\x84\xD8\xA7\xD9\x85 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 To";
  const std::string texts[] = {
      mixed + mixed + mixed, "To", "\xD7\x90\xD7\x91 fi", "", "e\xCC\x81\r\nAV", mixed, "office"};
  Layout last = build(texts[0], nullptr);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    LayoutContext fresh;
    const Layout want = build_in(fresh, text, nullptr);
    expect_fresh(build(text, nullptr), want);
    Layout reused = build(text, &last);
    expect_fresh(reused, want);
    last = std::move(reused);
  }
}

// A build from the layout of the text the context analysed last finds the
// characters again only around the edit (`local`), else over the whole
// text; either way it equals a fresh build in a context of its own.
TEST_F(Reshape, EditsOfTheLastTextAnalyseOnlyWhatTheyChange) {
  struct Case {
    const char* before;
    const char* after;
    bool local;
  };
  const std::string plain(200, 'a');
  const std::string typed = std::string(100, 'a') + "x" + std::string(100, 'a');
  const Case cases[] = {
      {plain.c_str(), typed.c_str(), true},
      {typed.c_str(), plain.c_str(), true},
      {"The quick brown fox", "The quick brown fox jumps", true},
      {"The quick brown fox jumps", "The quick brown fox", true},
      {"The quick brown fox", "Xhe quick brown fox", true},
      {"The quick brown fox", "he quick brown fox", false},
      {"The quick brown fox", " The quick brown fox", false},
      {"The quick brown fox", "The quick red fox", true},
      // The builder's bold range [4, 9) stays where it is: an edit moves
      // the text under it, which the styles then change over.
      {"bold stays bold and plain", "bo stays bold and plain", true},
      {"bold stays bold and plain", "bold sxtays bold and plain", true},
      {"bold stays bold and plain", "bold stays bold and plainer", true},
      {"bold stays bold and plain", "bold stays bolder and plain", true},
      // A script change: Cyrillic from another font, a full stop taking the
      // script before it, Devanagari conjuncts and Latin back again.
      {"hello world", "hello \xD0\xBC\xD0\xB8\xD1\x80 world", true},
      {"hello \xD0\xBC\xD0\xB8\xD1\x80 world", "hello \xD0\xBC\xD0\xB8\xD1\x80. world", true},
      {"hello \xD0\xBC\xD0\xB8\xD1\x80 world", "hello \xD0\xBC\xD0\xB8 world", true},
      {"abc def", "abc \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 def", true},
      {"abc \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 def", "abc \xE0\xA4\x95\xE0\xA4\xB7 def", true},
      {"abc \xE0\xA4\x95\xE0\xA4\xB7 def", "abc \xE0\xA4\x95\xE0\xA4\xB7, def", true},
      // Graphemes: a combining mark, and CR LF made and broken.
      {"cafe au lait", "cafe\xCC\x81 au lait", true},
      {"cafe\xCC\x81 au lait", "cafe au lait", true},
      {"line one\rtwo", "line one\r\ntwo", true},
      {"line one\r\ntwo", "line one\ntwo", true},
      {"line one\r\ntwo", "line one\rtwo", true},
      // A direction change, and text of weak characters alone.
      {"abc def ghi", "abc \xD7\x90 def ghi", false},
      {"abc \xD7\x90 def ghi", "abc def ghi", false},
      {"12345", "123x45", false},
      {"short", "", false},
      {"", "grown from nothing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    const Layout old = build(c.before, nullptr);
    const uint64_t analysed_before = reanalysed_chars(context_);
    const Layout reused = build(c.after, &old);
    const uint64_t analysed = reanalysed_chars(context_) - analysed_before;
    if (c.local) {
      EXPECT_LE(analysed, 12U);
    } else {
      EXPECT_EQ(analysed, char_count(c.after));
    }
    LayoutContext fresh;
    expect_fresh(reused, build_in(fresh, c.after, nullptr));
  }
}

// Typing and deleting among scripts that keep the text left to right, each
// layout built from the one before and checked against a fresh context.
TEST_F(Reshape, ARandomWalkOfLeftToRightEditsStaysFresh) {
  const std::vector<std::string> pieces = {"a",
                                           "f",
                                           "fi",
                                           " ",
                                           "AV",
                                           "To",
                                           "e\xCC\x81",
                                           "\xCC\x81",
                                           "\xD0\xBC",
                                           "\xCE\xB1",
                                           "1",
                                           ".",
                                           "->",
                                           "\r",
                                           "\n",
                                           "\t",
                                           "\xE0\xA4\x95",
                                           "\xE0\xA5\x8D",
                                           "\xE0\xA4\xB7",
                                           "\xE2\x80\x8D",
                                           "\xF0\x9F\x98\x80"};
  std::mt19937 random(11);
  std::string text =
      "office AVATAR \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 To \xD0\xBC\xD0\xB8\xD1\x80";
  Layout last = build(text, nullptr);
  uint64_t analysed = 0, whole = 0;
  for (int step = 0; step < 400 && !HasFailure(); ++step) {
    const std::string next = random_edit(text, pieces, random);
    SCOPED_TRACE(text + " -> " + next);
    const uint64_t analysed_before = reanalysed_chars(context_);
    Layout reused = build(next, &last);
    analysed += reanalysed_chars(context_) - analysed_before;
    whole += char_count(next);
    LayoutContext fresh;
    expect_fresh(reused, build_in(fresh, next, nullptr));
    last = std::move(reused);
    text = next;
  }
  // Most edits were found again around themselves alone.
  EXPECT_LT(analysed, whole / 2);
}

// A context keeps its font choices while the collection stays as it was: a
// new fallback list for a script changes what the next build chooses, as
// it changes what a fresh build does.
TEST_F(Reshape, AChangedFallbackListChangesTheFontsOfTheNextBuild) {
  const auto build_with = [&](LayoutContext& context, std::string_view text,
                              const Layout* previous) {
    RangedBuilder builder(text, 1.0f, Direction::Auto);
    builder.push_default(prop::Families{test::stack_of({"Inter"})});
    builder.push_default(prop::FontSize{15});
    return builder.build(context, fonts_, previous);
  };
  const std::string before = "abc \xE0\xA4\x95 def", after = "abc \xE0\xA4\x95 deff";
  const Layout old = build_with(context_, before, nullptr);
  const std::optional<uint64_t> devanagari = fonts_.family_id("Noto Sans Devanagari");
  ASSERT_TRUE(devanagari);
  fonts_.set_fallbacks({"Deva", ""}, {*devanagari});
  const Layout reused = build_with(context_, after, &old);
  LayoutContext fresh;
  const Layout want = build_with(fresh, after, nullptr);
  expect_fresh(reused, want);
  EXPECT_NE(old.fonts.size(), want.fonts.size());
}

TEST(TextEdit, FindsTheChangedStretchOnCharacterBoundaries) {
  struct Case {
    const char* before;
    const char* after;
    TextEdit edit;
  };
  const Case cases[] = {
      {"abc", "abxc", {2, 2, 3}},
      {"abxc", "abc", {2, 3, 2}},
      {"aaaa", "aaaaa", {4, 4, 5}},
      {"", "ab", {0, 0, 2}},
      {"same", "same", {4, 4, 4}},
      // é and è share their first byte: the whole character is changed.
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA8t\xC3\xA9", {0, 2, 2}},
      {"t\xC3\xA9", "t\xC3\xA8", {1, 3, 3}},
  };
  for (const Case& c : cases) {
    const TextEdit edit = find_text_edit(c.before, c.after);
    EXPECT_EQ(edit.start, c.edit.start) << c.before << " -> " << c.after;
    EXPECT_EQ(edit.old_end, c.edit.old_end) << c.before << " -> " << c.after;
    EXPECT_EQ(edit.new_end, c.edit.new_end) << c.before << " -> " << c.after;
  }
}

}  // namespace
}  // namespace textlayout
