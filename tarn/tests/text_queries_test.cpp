/*
 * Calls the text query helpers directly on hand-built specs and an edit buffer, with no runtime.
 * The spec tests start from a wrapping spec and change a flag or two, so a wrong answer points at
 * one condition. Layout requests carry a key that has to be computed beforehand for the same
 * scale. The range test reads byte offsets around a link that counts as one unit.
 */
#include "tarn/el/text_queries.h"

#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paint/rich_blocks.h"
#include "tarn/el/text_prepare.h"

namespace tarn {
namespace {

TextSpec wrapping(std::string text) {
  TextSpec s;
  s.text = std::move(text);
  s.wrap = 1;
  return s;
}

TEST(WantsParagraphs, Table) {
  struct Case {
    const char* what;
    TextSpec spec;
    bool force;
    bool wants;
  };
  std::vector<Case> cases;
  // This spec asks for paragraphs itself. The secure, live text, no wrap and single line rows copy
  // it and are forced too, so each proves that its one change beats both requests.
  TextSpec flagged = wrapping("one line");
  flagged.paragraphs = 1;
  cases.push_back({"paragraphs flag", flagged, false, true});
  cases.push_back({"forced, no line feed", wrapping("one line"), true, false});
  cases.push_back({"forced, line feed", wrapping("a\nb"), true, true});
  cases.push_back({"not asked", wrapping("a\nb"), false, false});
  TextSpec automatic = wrapping("one line");
  automatic.direction = DirectionSource::FirstStrong;
  cases.push_back({"forced, automatic direction", automatic, true, true});
  TextSpec secure = flagged;
  secure.secure = 1;
  cases.push_back({"secure", secure, true, false});
  TextSpec live = flagged;
  extras_mut(live).live_text = LiveText::make("x");
  cases.push_back({"live text", live, true, false});
  TextSpec no_wrap = flagged;
  no_wrap.wrap = 0;
  cases.push_back({"no wrap", no_wrap, true, false});
  TextSpec single = flagged;
  single.single_line = 1;
  cases.push_back({"single line", single, true, false});
  for (const Case& c : cases)
    EXPECT_EQ(wants_paragraphs(c.spec, c.force), c.wants) << c.what;
}

TEST(TextLayoutRequest, FillsTheMeasureRequest) {
  TextSpec s = wrapping("a\nb");
  s.style.size = 15;
  s.style.weight = 600;
  s.italic = 1;
  s.direction = DirectionSource::Explicit;
  s.rtl = 1;
  s.paragraphs = 1;
  // The key is stored in the spec for scale 2, after the fields are set. A request at scale 2
  // hands it back, and one at scale 1 gets no key rather than a wrong one.
  compute_layout_key(s, 2.0f);
  TextMeasureRequest r = text_layout_request(s, 2.0f, false);
  EXPECT_EQ(r.key, s.layout_key);
  EXPECT_EQ(*r.text, "a\nb");
  EXPECT_EQ(r.style.font_size, 15.0f);
  EXPECT_EQ(r.style.weight, 600.0f);
  EXPECT_TRUE(r.style.italic);
  EXPECT_EQ(r.direction_mode, DirectionSource::Explicit);
  EXPECT_EQ(r.direction, 1);
  EXPECT_TRUE(r.paragraph_mode);
  EXPECT_TRUE(r.long_text);
  EXPECT_EQ(text_layout_request(s, 1.0f, false).key, std::nullopt) << "a key of another scale";
}

TEST(DefaultTextColors, BuiltInUnlessOverridden) {
  TextSpec s;
  TextColors colors = default_text_colors(s);
  EXPECT_EQ(colors.colors[2].b, 0.922464f);
  BlockColors blocks = block_colors(colors);
  EXPECT_EQ(blocks.code_background.a, 0.12f);
  EXPECT_EQ(blocks.quote_bar.a, 0.45f);
  EXPECT_FALSE(blocks.marker);
  TextColors own;
  own.tag = 1;
  own.colors[0] = {1, 0, 0, 1};
  // The override replaces the whole colour set, its tag included.
  extras_mut(s).color_override = own;
  EXPECT_EQ(default_text_colors(s).tag, 1);
  EXPECT_EQ(default_text_colors(s).colors[0].r, 1.0f);
}

TEST(FieldUnitRange, AtomicRunsAreNeverCut) {
  EditBuffer b;
  b.set_text("see the docs here\nnext line");
  // Offsets are bytes in half-open ranges: the first line with its line feed is 0 to 18, and the
  // text ends at 27.
  b.styles = {{StyleKind::Link, "https://docs", 8, 12}};  // "docs"
  using R = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(field_unit_range(b, false, 9, TextUnit::Word), (R{8, 12}));
  EXPECT_EQ(field_unit_range(b, false, 9, TextUnit::Line), (R{0, 18}));
  // In plain text this would be one character, 10 to 11; inside the link it widens to the whole
  // run.
  EXPECT_EQ(field_unit_range(b, false, 10, TextUnit::Character), (R{8, 12}));
  EXPECT_EQ(field_unit_range(b, false, 1, TextUnit::Word), (R{0, 3}));
  EXPECT_EQ(field_unit_range(b, false, 20, TextUnit::Line), (R{18, 27}));
  // With the flag true the line feed no longer ends a line, so the range is the whole text.
  EXPECT_EQ(field_unit_range(b, true, 20, TextUnit::Line), (R{0, 27}));
  b.secure = true;
  // A secure field gives no word boundaries away: offset 1 yields everything instead of 0 to 3.
  EXPECT_EQ(field_unit_range(b, false, 1, TextUnit::Word), (R{0, 27}));
}

}  // namespace
}  // namespace tarn
