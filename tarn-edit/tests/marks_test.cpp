/*
 * Checks how style spans keep to their rules when a buffer is normalized or edited. The first test
 * sets raw spans and calls normalize, which merges, cuts or drops them; the second types or
 * replaces text and looks at where the spans then start and end. Span lists are compared whole, so
 * their order counts too.
 */
#include "tarn-edit/marks.h"

#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

// The text comes last here so that rows can leave it out; in EditSpan it stands second.
EditSpan span(StyleKind kind, std::uint64_t start, std::uint64_t end, std::string text = "") {
  return {kind, std::move(text), start, end};
}

// What an overlap does depends on the kind. The later link wins and the earlier one is cut to 0 to
// 3, but of two pills the first stays whole and the other goes. Around the code paragraph, bytes 3
// to 5, the bold span keeps 0 to 3 and 6 to 8, so the line feed after the code is left out as
// well.
TEST(StyleSpans, NormalizationMergesSplitsAndDrops) {
  using K = StyleKind;
  const struct {
    const char* what;
    std::string text;
    std::vector<BlockStyle> blocks;  // empty: all plain
    std::vector<EditSpan> spans;
    std::vector<EditSpan> want;
  } cases[] = {
      {"touching bold merges",
       "0123456789",
       {},
       {span(K::Bold, 0, 5), span(K::Bold, 5, 9)},
       {span(K::Bold, 0, 9)}},
      {"bold and italic stay two",
       "0123456789",
       {},
       {span(K::Bold, 0, 5), span(K::Italic, 5, 9)},
       {span(K::Bold, 0, 5), span(K::Italic, 5, 9)}},
      {"a later link wins where links overlap",
       "0123456789",
       {},
       {span(K::Link, 0, 5, "a"), span(K::Link, 3, 8, "b")},
       {span(K::Link, 0, 3, "a"), span(K::Link, 3, 8, "b")}},
      {"touching links to one target merge",
       "0123456789",
       {},
       {span(K::Link, 0, 5, "a"), span(K::Link, 5, 9, "a")},
       {span(K::Link, 0, 9, "a")}},
      {"an overlapping pill is dropped",
       "0123456789",
       {},
       {span(K::Pill, 2, 6, "x"), span(K::Pill, 4, 8, "y")},
       {span(K::Pill, 2, 6, "x")}},
      {"a pill across a line feed is dropped", "01\n34", {}, {span(K::Pill, 1, 4, "x")}, {}},
      {"code paragraphs cut spans",
       "ab\ncd\nef",
       {{BlockKind::PlainBlock, 0}, {BlockKind::CodeBlock, 0}, {BlockKind::PlainBlock, 0}},
       {span(K::Bold, 0, 8)},
       {span(K::Bold, 0, 3), span(K::Bold, 6, 8)}},
      {"ends inside a character move back",
       "a\u00e9b",
       {},
       {span(K::Bold, 0, 2)},
       {span(K::Bold, 0, 1)}},
  };
  for (const auto& c : cases) {
    EditBuffer b(c.text);
    if (!c.blocks.empty()) b.blocks = c.blocks;
    b.styles = c.spans;
    b.normalize();
    EXPECT_EQ(b.styles, c.want) << c.what;
  }
  EditBuffer breaks("a\nb");
  // A soft break is stored as the index of the paragraph after it. With two paragraphs only 1 can
  // stand: 2 is past the last one, 0 has no break before it, and the second 1 is a duplicate.
  breaks.soft_breaks = {2, 1, 1, 0};
  breaks.normalize();
  EXPECT_EQ(breaks.soft_breaks, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(breaks.blocks.size(), 2u);
}

// The character before the caret decides. At 5 that is bold and the span grows to 6; at 0 there is
// none, so the span moves to 1 to 6 and leaves the new character plain.
TEST(StyleSpans, TypedTextInheritsFromTheLeft) {
  const struct {
    const char* what;
    std::uint64_t at;
    std::vector<EditSpan> want;
  } cases[] = {
      {"at the end of a bold run", 5, {span(StyleKind::Bold, 0, 6)}},
      {"at its start", 0, {span(StyleKind::Bold, 1, 6)}},
      {"inside it", 2, {span(StyleKind::Bold, 0, 6)}},
  };
  for (const auto& c : cases) {
    EditBuffer b("01234");
    b.styles = {span(StyleKind::Bold, 0, 5)};
    b.set_caret(c.at);
    b.insert_typed("x");
    EXPECT_EQ(b.styles, c.want) << c.what;
  }

  EditBuffer replaced("01234567");
  replaced.styles = {span(StyleKind::Bold, 0, 8)};
  // Two bytes go and three come in, so the span ends at 8 - 2 + 3 = 9.
  replaced.replace_range(2, 4, "xyz", StepKind::Standalone);
  EXPECT_EQ(replaced.styles, (std::vector<EditSpan>{span(StyleKind::Bold, 0, 9)}));

  EditBuffer enter("bold");
  enter.styles = {span(StyleKind::Bold, 0, 4)};
  // A buffer built from text has its caret at the end, so this break follows the bold run, and the
  // run stays at 0 to 4.
  enter.insert_typed("\n");
  EXPECT_TRUE(enter.active_styles().empty()) << "a paragraph's first character inherits nothing";
  enter.insert_typed("x");
  EXPECT_EQ(enter.styles, (std::vector<EditSpan>{span(StyleKind::Bold, 0, 4)}));

  EditBuffer gone("ab");
  gone.styles = {span(StyleKind::Italic, 0, 2)};
  gone.replace_range(0, 2, "", StepKind::Standalone);
  EXPECT_TRUE(gone.styles.empty()) << "deleting every character of a span removes it";
}

}  // namespace
}  // namespace tarn
