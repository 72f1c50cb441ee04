/*
 * Checks how an element that carries an edit field derives its displayed text from the field's
 * buffer. rebuild_field_display turns the buffer's styles, blocks and words, the field's extra
 * runs and the inline spans into runs and extras on the TextSpec, while refresh_field_links turns
 * link styles into inline spans. The colour and single-line modifiers must bring the same text up
 * to date themselves. Elements lacking either a field or a text must pass through without gaining
 * the missing part.
 */
#include "tarn/el/field_display.h"

#include <gtest/gtest.h>

#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"

namespace tarn {
namespace {

// Puts the same string in the element and in its buffer but does not rebuild, so the text starts
// without extras and a test can see what a later call adds.
El field(std::string text) {
  El e = el::text_owned(text);
  EditField f;
  f.display_buffer.set_text(text);
  e.semantics_mut().edit_field = std::move(f);
  return e;
}

// Dereferences the optional unchecked, so the element must already hold an edit field, as those
// from field() do.
EditField& field_of(El& e) {
  return *e.semantics_mut().edit_field;
}

TEST(RebuildFieldDisplay, APlainFieldDropsWhatRichTextLeft) {
  El e = field("plain");
  TextSpec& spec = e.text_mut();
  spec.runs = {TextSpan{}};
  TextExtras& x = extras_mut(spec);
  // Each list is seeded with one stale entry, so an empty list afterwards proves that the rebuild
  // cleared it.
  x.strike_spans = {{0, 1, Color{}, 1.0f}};
  x.extras_bytes = {1};
  x.extras_words = {2};
  x.inline_spans = {{std::nullopt, Color{}, std::nullopt, 0, 1}};
  x.links = {{"https://kept", {}, {}, 0, 1, {}, {}, {}}};
  e.rebuild_field_display();
  const TextSpec& after = **e.text;
  EXPECT_TRUE(after.runs.empty());
  EXPECT_TRUE((*after.extras)->strike_spans.empty());
  EXPECT_TRUE((*after.extras)->extras_bytes.empty());
  EXPECT_TRUE((*after.extras)->extras_words.empty());
  EXPECT_TRUE((*after.extras)->inline_spans.empty());
  // Links outlive the rebuild of a plain field, unlike the strikes, bytes, words and inline spans
  // above.
  EXPECT_EQ((*after.extras)->links.size(), 1u);
  EXPECT_TRUE((*after.extras)->color_override.has_value());
}

TEST(RebuildFieldDisplay, RunsFromTheBufferExtraRunsAndInlineSpans) {
  El e = field("abcdef");
  e.text_mut().color = Color{0, 0, 1, 1};
  TextSpan underlined;
  underlined.start = 0;
  underlined.end = 2;
  // Zero alpha stands for "no colour of its own": the rebuilt underline must take its blue of 1
  // from the element's colour set above.
  underlined.underline = SpanUnderline{SpanColor{0, 0, 0, 0}, 1, 1};
  field_of(e).extra_runs = {underlined};
  field_of(e).display_buffer.word_list = {7};
  // Without its own colour and without a default, an inline span adds no run.
  extras_mut(e.text_mut()).inline_spans = {{std::nullopt, std::nullopt, std::nullopt, 3, 4},
                                           {std::nullopt, Color{1, 0, 0, 1}, std::nullopt, 4, 6}};
  e.rebuild_field_display();
  const TextSpec& spec = **e.text;
  ASSERT_EQ(spec.runs.size(), 2u);  // [0,2) underlined, [4,6) red; plain text needs no run
  EXPECT_EQ(spec.runs[0].underline->color.b, 1.0f)
      << "transparent underline takes the element colour";
  EXPECT_EQ(spec.runs[1].color->r, 1.0f);
  EXPECT_EQ((*spec.extras)->extras_words, (std::vector<std::uint32_t>{7}));
}

// A rich buffer's styles reach the text as runs, strikes and links, and its
// paragraphs' kinds as one byte a line.
TEST(RebuildFieldDisplay, TheBuffersStylesBecomeRunsStrikesAndLinks) {
  El e = field("bold x\ncode");
  // Offsets are bytes in "bold x\ncode": [0,4) is "bold" and [5,6) is "x", which is both struck
  // and linked. The newline at 6 makes two paragraphs, hence the two blocks below.
  field_of(e).display_buffer.styles = {{StyleKind::Bold, {}, 0, 4},
                                       {StyleKind::Strikethrough, {}, 5, 6},
                                       {StyleKind::Link, "https://x.org", 5, 6}};
  field_of(e).display_buffer.blocks = {BlockStyle{}, BlockStyle{BlockKind::CodeBlock, 0}};
  e.rebuild_field_display();
  const TextSpec& spec = **e.text;
  ASSERT_EQ(spec.runs.size(), 3u);
  EXPECT_EQ(spec.runs[0].weight, 650.0f);
  EXPECT_TRUE(spec.runs[2].monospace) << "the code line";
  EXPECT_EQ((*spec.extras)->strike_spans.size(), 1u);
  ASSERT_EQ((*spec.extras)->links.size(), 1u);
  EXPECT_EQ((*spec.extras)->links[0].target, "https://x.org");
  // One entry a paragraph: 0 for the default block and 4 for the code block.
  EXPECT_EQ((*spec.extras)->extras_bytes, (std::vector<std::uint8_t>{0, 4}));
}

TEST(RefreshFieldLinks, LinkItemsBecomeInlineSpansUnlessSecure) {
  El e = field("see docs");
  field_of(e).display_buffer.styles = {{StyleKind::Link, "https://docs", 4, 8}};
  field_of(e).link_colors = {Color{0, 0, 1, 1}, Color{0, 1, 1, 1}};
  e.refresh_field_links();
  ASSERT_EQ((*(*e.text)->extras)->inline_spans.size(), 1u);
  EXPECT_EQ((*(*e.text)->extras)->inline_spans[0].start, 4u);
  // Of the two link colours the span takes the first.
  EXPECT_EQ((*(*e.text)->extras)->inline_spans[0].color, (Color{0, 0, 1, 1}));

  // The span from the first refresh is still in the extras, so this one has to remove it, not
  // merely refrain from adding another.
  field_of(e).display_buffer.secure = true;
  e.refresh_field_links();
  EXPECT_TRUE((*(*e.text)->extras)->inline_spans.empty());
}

TEST(FieldDisplay, OtherElementsAreLeftAlone) {
  El text = el::text("not a field");
  text.rebuild_field_display();
  text.refresh_field_links();
  EXPECT_FALSE((*text.text)->extras);
  El no_text;
  // The reverse case: a field without a text. The rebuild must cope with the empty text and must
  // not create one.
  no_text.semantics_mut().edit_field = EditField{};
  no_text.rebuild_field_display();
  EXPECT_FALSE(no_text.text);
}

TEST(FieldDisplay, StyleAndColourModifiersRebuild) {
  El e = field("x");
  EXPECT_FALSE((*e.text)->extras);
  // No explicit rebuild follows, so the colour override seen below can only come from the
  // modifier.
  e = std::move(e).color(Color{1, 1, 1, 1});
  EXPECT_TRUE((*e.text)->extras && (*(*e.text)->extras)->color_override);
}

// A field made single-line shows one line, and a hidden secret that was a
// fixed mask becomes a bullet per character.
TEST(SingleLine, FieldCases) {
  struct Case {
    const char* name;
    LineMode mode;
    bool secure;
    bool revealed;
    std::string shown;  // the displayed text after the modifier
  };
  // One bullet for each of the six letters of "secret"; in UTF-8 that is 18 bytes, so byte offsets
  // into the shown text differ from those into the secret.
  const std::string bullets = "\u2022\u2022\u2022\u2022\u2022\u2022";
  const Case cases[] = {
      {"plain", LineMode::Auto, false, false, "secret"},
      {"multi-line plain", LineMode::MultiLine, false, false, "secret"},
      {"hidden multi-line secret", LineMode::MultiLine, true, false, bullets},
      {"hidden automatic secret", LineMode::Auto, true, false, bullets},
      {"revealed secret", LineMode::MultiLine, true, true, "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditBuffer b;
    b.line_mode = c.mode;
    b.set_text("secret");
    b.set_secure(c.secure);
    b.revealed = c.revealed;
    // The element starts with what the buffer displays before the modifier, so a hidden secret
    // starts hidden here too.
    El e = el::text_owned(b.display_text().text);
    // Both start at 1 so that a reset to 0 by the modifier can be seen.
    e.text_mut().key_valid = 1;
    e.text_mut().layout_option = 1;
    EditField f;
    f.display_buffer = b;
    e.semantics_mut().edit_field = std::move(f);
    El out = std::move(e).single_line();
    const EditField& got = *(*out.semantics)->edit_field;
    EXPECT_EQ(got.display_buffer.line_mode, LineMode::SingleLine);
    EXPECT_EQ(got.single_line_display, 1);
    const TextSpec& spec = **out.text;
    EXPECT_EQ(spec.wrap, 0);
    EXPECT_EQ(spec.layout_option, 0);
    EXPECT_EQ(spec.text, c.shown);
    // key_valid drops to 0 for the hidden secrets, whose shown text is replaced by bullets, and
    // keeps its 1 where "secret" stays on show.
    EXPECT_EQ(spec.key_valid, c.secure && !c.revealed ? 0 : 1);
  }
}

TEST(SingleLine, OtherElementsAreLeftAlone) {
  // Without a field the text keeps wrapping, newline included, and the modifier must not create
  // semantics just to look for one.
  El text = el::text("two\nlines").single_line();
  EXPECT_FALSE(text.semantics);
  EXPECT_EQ((*text.text)->wrap, 1);
  El box = El{}.single_line();
  EXPECT_FALSE(box.semantics);
  EXPECT_FALSE(box.text);
}

}  // namespace
}  // namespace tarn
