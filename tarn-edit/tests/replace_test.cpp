/*
 * Checks what a field keeps of incoming text, and how replacing a range changes the text, pills,
 * paragraph blocks, caret and undo history. Most edits go through replace_range or insert_typed.
 * Some call splice directly, to mark a line feed as a soft break and to compare the plain path
 * with the full one. The expected blocks hold one entry for each paragraph of the resulting text.
 */
#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

// "\r\n" counts as one break. A lone "\r" stays in a multi-line field, becomes "\n" if that field
// is secure, and is dropped on a single line. In Auto mode a secure field drops the line feed, and
// the two bad bytes give a U+FFFD each.
TEST(FilterFieldText, KeepsWhatTheFieldTakes) {
  const struct {
    bool secure;
    LineMode mode;
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {false, LineMode::MultiLine, "a\r\nb\rc", "a\nb\rc"},
      {true, LineMode::MultiLine, "a\r\nb\rc", "a\nb\nc"},
      {false, LineMode::SingleLine, "a\r\nb\rc", "abc"},
      {true, LineMode::MultiLine, "a\tb\x01\u2028", "a\tb"},
      {false, LineMode::SingleLine, "a\tb\u0085\u2029", "ab"},
      {false, LineMode::Auto, "tab\tkept", "tab\tkept"},
      {true, LineMode::Auto, "no\nlines", "nolines"},
      {false, LineMode::Auto, "bad \xff\xfe bytes", "bad \uFFFD\uFFFD bytes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filter_field_text(c.secure, c.mode, c.in).view(), c.out) << c.in;
}

TEST(ReplaceRange, PillsStayWholeAndNoOpsRecordNothing) {
  EditBuffer caret("0123456789ab");
  caret.styles = {{StyleKind::Pill, "p", 3, 9}};
  // Offset 5 lies inside the pill, which covers 3 to 9, so the "x" goes in at its end, 9, and the
  // pill is not split.
  caret.replace_range(5, 5, "x", StepKind::Insert);
  EXPECT_EQ(caret.text.view(), "012345678x9ab");

  EditBuffer range("0123456789abc");
  range.styles = {{StyleKind::Pill, "p", 3, 9}};
  // The range starts inside the pill and is widened to 3 to 12, which leaves "012" and the "c" at
  // 12.
  range.replace_range(5, 12, "", StepKind::Standalone);
  EXPECT_EQ(range.text.view(), "012c");

  EditBuffer same("abc");
  same.set_caret(0);
  // Replacing "abc" with itself records no step, yet the caret still moves from 0 to the end of
  // the range.
  same.replace_range(0, 3, "abc", StepKind::Standalone);
  EXPECT_EQ(same.head, 3u);
  EXPECT_TRUE(same.history->undo.empty());
}

// When paragraphs join, the first one's style wins unless that paragraph was empty. A paragraph
// made by a break copies code but not a quote.
TEST(ReplaceRange, BlocksFollowTheJoin) {
  const struct {
    const char* what;
    std::string text;
    std::vector<BlockStyle> blocks;
    std::uint64_t start, end;
    std::string_view with;
    std::vector<BlockStyle> want;
  } cases[] = {
      {"an empty first paragraph takes the second's style",
       "\nitem",
       {{BlockKind::PlainBlock, 0}, {BlockKind::BulletItem, 0}},
       0,
       1,
       "",
       {{BlockKind::BulletItem, 0}}},
      {"joining keeps the first paragraph's style",
       "abc\nitem",
       {{BlockKind::PlainBlock, 0}, {BlockKind::BulletItem, 0}},
       3,
       4,
       "",
       {{BlockKind::PlainBlock, 0}}},
      {"a break in code gives code",
       "code",
       {{BlockKind::CodeBlock, 0}},
       2,
       2,
       "\n",
       {{BlockKind::CodeBlock, 0}, {BlockKind::CodeBlock, 0}}},
      {"a break in a quote gives a plain paragraph",
       "quote",
       {{BlockKind::Quote, 0}},
       2,
       2,
       "\n",
       {{BlockKind::Quote, 0}, {BlockKind::PlainBlock, 0}}},
      {"removing the only line feed",
       "\n",
       {{BlockKind::PlainBlock, 0}, {BlockKind::PlainBlock, 0}},
       0,
       1,
       "",
       {{BlockKind::PlainBlock, 0}}},
  };
  for (const auto& c : cases) {
    EditBuffer b(c.text);
    b.blocks = c.blocks;
    b.replace_range(c.start, c.end, c.with, StepKind::Standalone);
    EXPECT_EQ(b.blocks, c.want) << c.what;
  }

  EditBuffer soft("p0\np1\np2");
  // The last argument makes the inserted line feed a soft break. "a" joins the third paragraph, so
  // "b" is the paragraph with index 3.
  soft.splice(soft.text.size(), soft.text.size(), "a\nb", {}, std::nullopt, true);
  EXPECT_EQ(soft.soft_breaks, (std::vector<std::uint32_t>{3}));
}

// The plain path skips spans and blocks; it must land where the full path
// lands.
TEST(ReplaceRange, ThePlainPathGivesWhatTheFullPathGives) {
  const struct {
    std::string text;
    std::uint64_t start, end;
    std::string_view with;
  } cases[] = {{"ab\ncd", 1, 4, "x\ny\nz"}, {"a\n\nb", 0, 3, ""}, {"", 0, 0, "\n\n"}};
  for (const auto& c : cases) {
    EditBuffer plain(c.text);
    plain.splice(c.start, c.end, c.with, {}, std::nullopt, false);
    EditBuffer full(c.text);
    // The Bold style for the inserted text is here only to take the full path; the spans
    // themselves are not compared.
    full.splice(c.start, c.end, c.with, {{StyleKind::Bold, ""}}, std::nullopt, false);
    full.styles.clear();
    EXPECT_EQ(plain.text.view(), full.text.view());
    EXPECT_EQ(plain.blocks, full.blocks) << c.text;
    EXPECT_EQ(plain.head, full.head);
  }
}

TEST(ReplaceRange, SecureFields) {
  EditBuffer stored;
  stored.set_secure(true);
  stored.line_mode = LineMode::MultiLine;
  stored.set_text("stored secret");
  // This caret has no effect, since the first edit replaces the whole stored text.
  stored.set_caret(3);
  stored.insert_typed("x");
  EXPECT_EQ(stored.text.view(), "x") << "the first edit replaces a stored secret";
  // Only that first edit replaces; this one adds to what was typed.
  stored.insert_typed("y");
  EXPECT_EQ(stored.text.view(), "xy");

  EditBuffer single;
  single.set_secure(true);
  single.line_mode = LineMode::SingleLine;
  single.insert_typed("ab");
  // On a single line the caret does count, even in a secure field: "c" goes in at 1 and the caret
  // ends at 2.
  single.set_caret(1);
  single.insert_typed("c");
  EXPECT_EQ(single.text.view(), "acb");
  EXPECT_EQ(single.head, 2u);
  // Typing in a secure field leaves no undo steps.
  EXPECT_TRUE(single.history->undo.empty());
}

}  // namespace
}  // namespace tarn
