/*
 * Builds layouts from short strings and checks their runs, clusters, glyphs and metrics against
 * hb-shape's output, against literal expectations, or against a layout built on another thread.
 * Fonts go into a FontCollection first, then test::build_plain or a RangedBuilder turns text into
 * a Layout. Its runs refer by index to entries in layout.fonts and to ranges of clusters, and
 * clusters refer to ranges of glyphs. The tests that read layout.lines or layout.line_items call
 * break_all_lines first. Text ranges are half-open and count UTF-8 bytes. The comparisons depend
 * on font files at fixed system paths, and the parameterised one also on an hb-shape command that
 * the shell can find.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "base/graphemes.h"
#include "platform/textlayout/tests/fixture.h"
#include "testing/font_folder.h"

namespace textlayout {
namespace {

// A glyph in font units with hb-shape's signs, where a positive y offset points up. Both sides of
// the comparison are brought to this form.
struct HbGlyph {
  uint32_t id = 0;
  int x_offset = 0, y_offset = 0, advance = 0;
};

// Runs Debian's hb-shape on the font file and parses its glyph line
// ("[g=cl@dx,dy+ax|...]").
std::vector<HbGlyph> hb_shape(const std::string& font, uint32_t face, const std::string& text) {
  // Without --no-glyph-names the entries would begin with names, and the number parsing below
  // would throw. The single quotes keep spaces in the text within one argument, so neither the
  // path nor the text may contain a single quote.
  std::string command = "hb-shape --no-glyph-names --face-index=" + std::to_string(face) + " '" +
                        font + "' '" + text + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // fread returns 0 at the end of the output, which ends the loop; longer output is gathered in
  // pieces of up to 4096 bytes.
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  pclose(pipe);
  std::vector<HbGlyph> glyphs;
  // If the command prints nothing to standard output, both searches give npos, begin + 1 wraps to
  // 0 and the substring is empty. The result is then an empty list, which the caller's size check
  // reports.
  size_t begin = out.find('['), end = out.rfind(']');
  std::stringstream entries(out.substr(begin + 1, end - begin - 1));
  std::string entry;
  while (std::getline(entries, entry, '|')) {
    HbGlyph g;
    // stoul and stoi stop at the first character that is no digit, so the entry needs no further
    // splitting. For "36=0@10,-5+600" this reads id 36, x offset 10, y offset -5 and advance 600.
    g.id = static_cast<uint32_t>(std::stoul(entry));
    // hb-shape prints the "@dx,dy" part only for a glyph that has an offset; without it the zeros
    // from HbGlyph stand.
    if (size_t at = entry.find('@'); at != std::string::npos) {
      g.x_offset = std::stoi(entry.substr(at + 1));
      g.y_offset = std::stoi(entry.substr(entry.find(',', at) + 1));
    }
    g.advance = std::stoi(entry.substr(entry.find('+') + 1));
    glyphs.push_back(g);
  }
  return glyphs;
}

// One parameter set. The name becomes the suffix of the test's name, so it must be unique and made
// of characters googletest accepts there. The face is the index within the font file, which
// matters for .ttc collections.
struct Sample {
  const char* name;
  const char* font;
  uint32_t face;
  const char* text;
};

class ShapingMatchesHarfBuzz : public ::testing::TestWithParam<Sample> {};

// At a font size equal to units per em and scale 1 the engine's pixels are
// font units, so glyph ids, advances and offsets compare exactly with
// hb-shape's unscaled output, line by line in visual order.
TEST_P(ShapingMatchesHarfBuzz, GlyphIdsAndAdvances) {
  testing::use_private_font_folder();
  const Sample& sample = GetParam();
  FontCollection fonts;
  auto families = fonts.register_file(sample.font);
  ASSERT_FALSE(families.empty());
  // The collection held nothing before this file, so its last face belongs to the file, and that
  // face's data id together with the sample's index finds the wanted face.
  std::optional<uint32_t> face = fonts.find_face(fonts.faces().back().data->id(), sample.face);
  ASSERT_TRUE(face);
  const Face& f = fonts.face(*face);
  // The family name is taken from the face just found, since the faces of one .ttc file can belong
  // to different families.
  Layout layout =
      test::build_plain(fonts, sample.text, fonts.family(f.family)->name, float(f.units_per_em));
  // hb-shape does not break lines, so the layout has to stay on a single line to be comparable.
  break_all_lines(layout, kUnbounded);
  ASSERT_EQ(layout.lines.size(), 1u);

  std::vector<HbGlyph> ours;
  const Line& line = layout.lines[0];
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::Run& run = layout.runs[layout.line_items[i].index];
    // The font was chosen by family name, so this confirms that the name led back to the sample's
    // own face. Glyph ids of another face would mean nothing here.
    EXPECT_EQ(layout.fonts[run.font].face_index, sample.face);
    // Glyph ranges need not rise with the cluster index, as in right-to-left text, so the run's
    // span goes from the least start to the greatest end. Clusters with glyphs {2, 3}, {1, 2} and
    // {0, 1} give first 0 and last 3. Seeding from the first cluster requires the run to have at
    // least one.
    uint32_t first = layout.clusters[run.clusters.start].glyphs.start;
    uint32_t last = layout.clusters[run.clusters.start].glyphs.end;
    for (uint32_t c = run.clusters.start; c < run.clusters.end; ++c) {
      first = std::min(first, layout.clusters[c].glyphs.start);
      last = std::max(last, layout.clusters[c].glyphs.end);
    }
    for (uint32_t g = first; g < last; ++g) {
      const Glyph& glyph = layout.glyphs[g];
      // The layout's y axis points down and HarfBuzz's points up, hence the negation. The casts
      // drop any fraction.
      ours.push_back(
          HbGlyph{glyph.id, int(glyph.x_offset), int(-glyph.y_offset), int(glyph.advance)});
    }
  }
  std::vector<HbGlyph> theirs = hb_shape(sample.font, sample.face, sample.text);
  // This has to be an ASSERT, because the loop below indexes both lists with the same i.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].id, theirs[i].id) << "glyph " << i;
    EXPECT_EQ(ours[i].advance, theirs[i].advance) << "glyph " << i;
    EXPECT_EQ(ours[i].x_offset, theirs[i].x_offset) << "glyph " << i;
    EXPECT_EQ(ours[i].y_offset, theirs[i].y_offset) << "glyph " << i;
  }
}

// The samples cover both directions, combining marks, and letter sequences that fonts commonly
// join or kern, such as "ffi" and "AV". The last two read different faces of one .ttc file, so a
// face index ignored on either side would show up.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ShapingMatchesHarfBuzz,
    ::testing::Values(
        Sample{"Latin", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0,
               "Hello, office AVATAR Wave"},
        Sample{"Arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 0,
               "مرحبا بالعالم"},
        Sample{"Hebrew", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0,
               "שָׁלוֹם עוֹלָם"},
        Sample{"Devanagari", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0,
               "नमस्ते दुनिया"},
        Sample{"Thai", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", 0, "สวัสดีชาวโลก"},
        Sample{"Japanese", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0,
               "日本語のテキスト"},
        Sample{"Korean", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 1,
               "한국어 텍스트"}),
    [](const ::testing::TestParamInfo<Sample>& info) { return info.param.name; });

TEST(Itemisation, MixedDirectionsReorderRunsVisually) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  Layout layout = test::build_plain(fonts, "abc \xD7\x90\xD7\x91\xD7\x92 def", "DejaVu Sans", 16);
  break_all_lines(layout, kUnbounded);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_FALSE(layout.rtl);
  std::vector<uint8_t> levels;
  for (uint32_t i = layout.lines[0].items.start; i < layout.lines[0].items.end; ++i) {
    levels.push_back(layout.line_items[i].bidi_level);
  }
  // Even levels read left to right and odd ones right to left. The spaces around the Hebrew take
  // the paragraph's level 0, so the middle run holds just the three two-byte letters after the
  // four bytes of "abc ", which is 4 to 10.
  EXPECT_EQ(levels, (std::vector<uint8_t>{0, 1, 0}));
  const textlayout::Run& hebrew = layout.runs[layout.line_items[1].index];
  EXPECT_EQ(hebrew.text, (Range{4, 10}));
}

TEST(Itemisation, RightToLeftParagraphIsDetected) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  // With no direction given, the first strong letter decides, here a Hebrew one, although Latin
  // follows. The explicit direction below overrides that for the same text.
  Layout layout = test::build_plain(fonts, "\xD7\x90\xD7\x91 abc", "DejaVu Sans", 16);
  EXPECT_TRUE(layout.rtl);
  Layout forced =
      test::build_plain(fonts, "\xD7\x90\xD7\x91 abc", "DejaVu Sans", 16, Direction::LeftToRight);
  EXPECT_FALSE(forced.rtl);
}

// Common characters (digits, spaces, punctuation) shape in the script of
// the text before them; leading ones in that of the first letter after
// them, and a text of nothing else in Common.
TEST(Itemisation, WeakCharactersTakeTheScriptOfTheirNeighbours) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  // Packs four letters with the first in the top byte, so "Latn" gives 0x4C61746E. The array
  // length of 5 includes the terminating zero, so a name of any other length does not compile.
  constexpr auto tag = [](const char(&name)[5]) {
    return uint32_t{static_cast<unsigned char>(name[0])} << 24 |
           uint32_t{static_cast<unsigned char>(name[1])} << 16 |
           uint32_t{static_cast<unsigned char>(name[2])} << 8 |
           uint32_t{static_cast<unsigned char>(name[3])};
  };
  struct RunScript {
    Range text;
    uint32_t script;
  };
  struct Case {
    std::string_view text;
    std::vector<RunScript> runs;
  };
  // The Greek letters take two bytes each: in the third case "(abc) " fills bytes 0 to 6 and the
  // two letters 6 to 10. The literal before "cd" is split because a hex escape would otherwise
  // take the c and d as further digits.
  const Case cases[] = {
      {"12 abc", {{{0, 6}, tag("Latn")}}},
      {"... 42!", {{{0, 7}, tag("Zyyy")}}},
      {"(abc) \xCE\xB1\xCE\xB2", {{{0, 6}, tag("Latn")}, {{6, 10}, tag("Grek")}}},
      {"\xC2\xAB \xCE\xB1\xCE\xB2 9", {{{0, 9}, tag("Grek")}}},
      {"\xCE\xB1 1 abc 2", {{{0, 5}, tag("Grek")}, {{5, 10}, tag("Latn")}}},
      {"ab\xCE\xB1\xCE\xB2"
       "cd",
       {{{0, 2}, tag("Latn")}, {{2, 6}, tag("Grek")}, {{6, 8}, tag("Latn")}}},
      {"a, \xCE\xB1; c", {{{0, 3}, tag("Latn")}, {{3, 7}, tag("Grek")}, {{7, 8}, tag("Latn")}}},
  };
  for (const Case& c : cases) {
    const Layout layout = test::build_plain(fonts, c.text, "DejaVu Sans", 16);
    ASSERT_EQ(layout.runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(layout.runs[i].text, c.runs[i].text) << c.text << " run " << i;
      EXPECT_EQ(layout.runs[i].script, c.runs[i].script) << c.text << " run " << i;
    }
  }
}

TEST(FontSelection, ScriptFallbackCoversWhatTheStackLacks) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  std::vector<uint64_t> thai = fonts.register_file(test::kNotoThai);
  ASSERT_EQ(thai.size(), 1u);
  // register_file returns the ids of the families it added, and these become the fallback for Thai
  // text.
  fonts.set_fallbacks({"Thai", ""}, thai);
  Layout layout = test::build_plain(fonts, "ab \xE0\xB8\xAA\xE0\xB8\xA7", "DejaVu Sans", 16);
  ASSERT_EQ(layout.runs.size(), 2u);
  // A run knows its font only as an index into layout.fonts, so the name is reached through the
  // font's data id, then face 0 of that data, then the face's family.
  EXPECT_EQ(
      fonts
          .family(fonts.face(*fonts.find_face(layout.fonts[layout.runs[1].font].font_id, 0)).family)
          ->name,
      "Noto Sans Thai");
  // The space between stays with the font before it.
  EXPECT_EQ(layout.runs[0].text, (Range{0, 3}));
}

// A letter repeated takes the face its own style and script give it, not
// the face of the same letter before it in another style, and a space
// after a fallback script still stays with that script's font.
TEST(FontSelection, RepeatedLettersTakeTheFaceOfTheirOwnStyle) {
  // The expected runs pair a byte range with the name of the family that sets it. An empty inter
  // range, such as {0, 0}, styles no text.
  struct Case {
    std::string text;
    Range inter;  // bytes set in Inter rather than DejaVu Sans
    std::vector<std::pair<Range, std::string>> runs;
  };
  // The same three-byte letter twice. In the last case the inter range {3, 6} is thus exactly the
  // second of four equal letters: it still falls back to the Thai font, but the change of style
  // splits the text into runs at bytes 3 and 6.
  const std::string thai = "\xE0\xB8\xAA\xE0\xB8\xAA";
  const std::vector<Case> cases = {
      {"aaaa", {2, 4}, {{{0, 2}, "DejaVu Sans"}, {{2, 4}, "Inter"}}},
      {"aaaa", {1, 2}, {{{0, 1}, "DejaVu Sans"}, {{1, 2}, "Inter"}, {{2, 4}, "DejaVu Sans"}}},
      {"aa" + thai + " aa",
       {0, 0},
       {{{0, 2}, "DejaVu Sans"}, {{2, 9}, "Noto Sans Thai"}, {{9, 11}, "DejaVu Sans"}}},
      {thai + thai,
       {3, 6},
       {{{0, 3}, "Noto Sans Thai"}, {{3, 6}, "Noto Sans Thai"}, {{6, 12}, "Noto Sans Thai"}}},
  };
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  fonts.register_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
  fonts.set_fallbacks({"Thai", ""}, fonts.register_file(test::kNotoThai));
  for (const Case& c : cases) {
    LayoutContext context;
    RangedBuilder builder(c.text, 1.0f, Direction::Auto);
    builder.push_default(prop::Families{test::stack_of({"DejaVu Sans"})});
    builder.push_default(prop::FontSize{16});
    // Pushed after the defaults, this replaces the family stack for the given bytes only; the rest
    // keeps DejaVu Sans.
    builder.push(prop::Families{test::stack_of({"Inter"})}, c.inter.start, c.inter.end);
    const Layout layout = builder.build(context, fonts);
    ASSERT_EQ(layout.runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < c.runs.size(); ++i) {
      const textlayout::Run& run = layout.runs[i];
      EXPECT_EQ(run.text, c.runs[i].first) << c.text << " run " << i;
      const uint32_t face = *fonts.find_face(layout.fonts[run.font].font_id, 0);
      EXPECT_EQ(fonts.family(fonts.face(face).family)->name, c.runs[i].second)
          << c.text << " run " << i;
    }
  }
}

TEST(FontSelection, UncoveredTextUsesTheFirstFamily) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  Layout layout = test::build_plain(fonts, "\xE0\xB8\xAA", "DejaVu Sans", 16);
  ASSERT_EQ(layout.runs.size(), 1u);
  // Glyph 0 is the font's missing-glyph shape. No fallback is set here, so the letter stays with
  // the requested family instead of losing its run.
  EXPECT_EQ(layout.glyphs[0].id, 0u);
}

TEST(FontSelection, EmptyCollectionShapesWithoutGlyphs) {
  FontCollection fonts;
  Layout layout = test::build_plain(fonts, "abc", "Nothing", 16);
  break_all_lines(layout, kUnbounded);
  // Clusters exist even without a font, one for each letter, while glyphs and width stay empty,
  // and line breaking has to cope with that.
  EXPECT_EQ(layout.clusters.size(), 3u);
  EXPECT_TRUE(layout.glyphs.empty());
  EXPECT_EQ(layout.width, 0);
}

// Text without a font takes a cluster a grapheme; ASCII text finds its
// graphemes by its carriage returns alone, which must split it as the
// segmentation of any other text does.
TEST(FontSelection, AsciiTextWithoutFontsTakesAClusterAGrapheme) {
  FontCollection fonts;
  // A carriage return and the line feed after it form one grapheme, but the reverse order forms
  // two. So "\r\r\n" starts graphemes at 0 and 1, and "\ra\r\n\n" at 0, 1, 2 and 4.
  for (const std::string text :
       {"abc", "a\r\nb", "\r\n", "\r", "a\r", "\r\r\n", "\n\r", "\r\n\r\n", "\ra\r\n\n"}) {
    const Layout layout = test::build_plain(fonts, text, "Nothing", 16);
    std::vector<uint32_t> starts;
    for (const Cluster& cluster : layout.clusters)
      starts.push_back(cluster.text.start);
    EXPECT_EQ(starts, base::grapheme_starts(text)) << ::testing::PrintToString(text);
  }
}

TEST(RangedBuilder, LaterRangesWinAndDefaultsApplyEverywhere) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  LayoutContext context;
  RangedBuilder builder("abcdef", 2.0f, Direction::Auto);
  builder.push_default(prop::Families{test::stack_of({"DejaVu Sans"})});
  builder.push_default(prop::FontSize{10});
  builder.push(prop::FontSize{20}, 0, 4);
  // The end of 100 lies past the six bytes of text and is cut to 6. From byte 2 this size wins
  // over the 20 pushed before it, so the sizes are 20 for bytes 0 to 2 and 30 for 2 to 6. The
  // scale of 2 makes them 40 and 60.
  builder.push(prop::FontSize{30}, 2, 100);
  Layout layout = builder.build(context, fonts);
  std::vector<float> sizes;
  for (const textlayout::Run& run : layout.runs)
    sizes.push_back(run.font_size);
  EXPECT_EQ(sizes, (std::vector<float>{40, 60}));
  EXPECT_EQ(layout.runs[1].text, (Range{2, 6}));
}

// Shaping fonts are kept per thread between texts. A thread that has shaped
// other faces, sizes and settings before (past the point where it starts
// its store again) shapes each text as a thread that starts afresh; each
// text is set in one face, so that the fresh thread has nothing to reuse.
TEST(ShapingFonts, KeptFontsShapeAsFreshOnes) {
  testing::use_private_font_folder();
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  std::vector<uint64_t> thai = fonts.register_file(test::kNotoThai);
  fonts.set_fallbacks({"Thai", ""}, thai);
  struct Case {
    const char* text;
    float size;
    std::vector<FontVariation> variations;
  };
  const char* const kThai = "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1";
  const Case cases[] = {
      {"Wave", 16, {}},
      {kThai, 16, {}},
      {"Wave", 16, {{make_tag("opsz"), 16}}},
      {kThai, 16, {{make_tag("opsz"), 16}}},
      {"Wave", 23, {{make_tag("opsz"), 23}, {make_tag("wght"), 700}}},
      {kThai, 9, {{make_tag("wght"), 300}}},
  };
  // Both sides go through this one function, so the context and the thread are the only
  // differences between them.
  auto build = [&](LayoutContext& context, const Case& c) {
    RangedBuilder builder(c.text, 1.0f, Direction::Auto);
    builder.push_default(prop::Families{test::stack_of({"DejaVu Sans"})});
    builder.push_default(prop::FontSize{c.size});
    if (!c.variations.empty()) builder.push_default(prop::Variations{c.variations});
    return builder.build(context, fonts);
  };
  LayoutContext kept;
  // Each round asks for a size and an opsz value not used before, to fill this thread's store. The
  // layouts themselves are dropped.
  for (int size = 1; size <= 300; ++size)
    build(kept, {"Ab", static_cast<float>(size), {{make_tag("opsz"), 1.0f * size}}});
  // The second pass repeats each case after this thread has already shaped it once, so reused
  // fonts are compared as well as newly made ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size));
      Layout want;
      // A new thread begins with empty thread-local state. The join comes before want is read and
      // before this thread uses the shared collection again, so the two threads do not work on
      // either at the same time.
      std::thread([&] {
        LayoutContext fresh;
        want = build(fresh, c);
      }).join();
      const Layout got = build(kept, c);
      ASSERT_EQ(want.runs.size(), 1u);
      ASSERT_EQ(got.runs.size(), 1u);
      EXPECT_EQ(got.fonts[got.runs[0].font].font_id, want.fonts[want.runs[0].font].font_id);
      ASSERT_EQ(got.glyphs.size(), want.glyphs.size());
      // The comparisons are exact, with no tolerance, so even a small difference left over from an
      // earlier size or setting fails the test.
      for (size_t i = 0; i < want.glyphs.size(); ++i) {
        EXPECT_EQ(got.glyphs[i].id, want.glyphs[i].id);
        EXPECT_EQ(got.glyphs[i].x_offset, want.glyphs[i].x_offset);
        EXPECT_EQ(got.glyphs[i].y_offset, want.glyphs[i].y_offset);
        EXPECT_EQ(got.glyphs[i].advance, want.glyphs[i].advance);
      }
      EXPECT_EQ(got.coords, want.coords);
      const RunMetrics &g = got.runs[0].metrics, &w = want.runs[0].metrics;
      EXPECT_EQ(g.ascent, w.ascent);
      EXPECT_EQ(g.descent, w.descent);
      EXPECT_EQ(g.leading, w.leading);
      EXPECT_EQ(g.cap_height, w.cap_height);
      EXPECT_EQ(g.underline_offset, w.underline_offset);
      EXPECT_EQ(g.underline_size, w.underline_size);
      EXPECT_EQ(g.strikethrough_offset, w.strikethrough_offset);
      EXPECT_EQ(g.strikethrough_size, w.strikethrough_size);
    }
  }
}

TEST(FaceCheck, UnitsPerEmZeroIsRefused) {
  std::optional<FontDataRef> data = FontData::read_file(test::kDejaVuSans);
  ASSERT_TRUE(data);
  // The font is changed in a copy of its bytes, leaving the file's own data as it was read.
  std::vector<uint8_t> bytes((*data)->bytes().begin(), (*data)->bytes().end());
  uint16_t tables = uint16_t(bytes[4] << 8 | bytes[5]);
  for (uint16_t t = 0; t < tables; ++t) {
    // Table records start after the 12-byte header and take 16 bytes each: a four-byte tag, a
    // checksum, then the table's offset and length. Record 2 thus starts at byte 44. The numbers
    // are big-endian, so the offset is put together from bytes 8 to 11.
    const uint8_t* record = bytes.data() + 12 + 16 * t;
    if (std::string_view(reinterpret_cast<const char*>(record), 4) != "head") continue;
    uint32_t offset = uint32_t(record[8]) << 24 | uint32_t(record[9]) << 16 |
                      uint32_t(record[10]) << 8 | record[11];
    // The units per em are a 16-bit number at byte 18 of the "head" table, so both of its bytes
    // are cleared.
    bytes[offset + 18] = 0;
    bytes[offset + 19] = 0;
  }
  FontCollection fonts;
  // Refusal shows in two ways: no family ids come back, and no face is left behind in the
  // collection.
  EXPECT_TRUE(fonts.register_data(FontData::from_vector(std::move(bytes))).empty());
  EXPECT_TRUE(fonts.faces().empty());
}

TEST(FaceCheck, HintReferenceNeedsOutlinedReferenceGlyphs) {
  FontCollection fonts;
  fonts.register_file(test::kDejaVuSans);
  fonts.register_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  ASSERT_EQ(fonts.faces().size(), 2u);
  // The value is optional and has to be tested before it is dereferenced below. Faces are numbered
  // in the order of registration, so 0 is DejaVu Sans and 1 the emoji font, which is accepted as a
  // face but has no hint reference.
  ASSERT_TRUE(fonts.face(0).hint_reference);
  EXPECT_GT(fonts.face(0).hint_reference->x_top, fonts.face(0).hint_reference->o_top * 0.5f);
  EXPECT_FALSE(fonts.face(1).hint_reference);
}

}  // namespace
}  // namespace textlayout
