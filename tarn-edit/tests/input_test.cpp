/*
 * Covers text that enters an EditBuffer by insertion and paste: which characters a field accepts,
 * when pasted HTML is used in place of the plain text beside it, and where the caret and the undo
 * history end up. The larger paste table describes its fields as PasteTarget values, which
 * paste_target turns into buffers. It compares text, blocks and styles, since a paste can change
 * all three.
 */
#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

// One character the field can keep is enough: a single line drops U+0085, but the "a" after it
// gets the text accepted.
TEST(TextInput, AcceptsAnyKeepableCharacter) {
  const struct {
    std::string_view text;
    bool secure;
    LineMode mode;
    bool accepted;
  } cases[] = {
      {"\x01\x1b", false, LineMode::MultiLine, false}, {"\r", false, LineMode::MultiLine, true},
      {"\r", false, LineMode::SingleLine, false},      {"\t", true, LineMode::Auto, false},
      {"\u0085a", false, LineMode::SingleLine, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accepts_any(c.text, c.secure, c.mode), c.accepted) << c.text;
}

TEST(TextInput, InsertingNothingDeletesTheSelectionAsOneStep) {
  EditBuffer b("hello");
  // Bytes 1 to 4 are "ell", so the empty text replaces them and leaves "ho".
  b.set_selection(1, 4);
  EXPECT_FALSE(b.insert_text("").copied);
  EXPECT_EQ(b.text.view(), "ho");
  ASSERT_EQ(b.history->undo.size(), 1u);
  b.undo();
  EXPECT_EQ(b.text.view(), "hello");
}

// The HTML goes unused in these rows: it is white space, the field is secure, or it is empty. The
// plain text is then filtered for the field, so "a\nb\x7f" becomes "ab" in a secure single-line
// field.
TEST(TextInput, PasteTakesThePlainText) {
  const struct {
    const char* what;
    bool secure;
    LineMode mode;
    std::string_view html;
    std::string_view plain;
    std::string_view text;
  } cases[] = {
      {"white-space HTML", false, LineMode::MultiLine, " \n ", "plain", "plain"},
      {"a secure field filters it", true, LineMode::SingleLine, "<b>x</b>", "a\nb\x7f", "ab"},
      {"invalid UTF-8 is replaced", false, LineMode::MultiLine, "", "a\xff", "a\uFFFD"},
  };
  for (const auto& c : cases) {
    EditBuffer b;
    if (c.secure) b.set_secure(true);
    b.line_mode = c.mode;
    b.paste(c.html, c.plain, true);
    EXPECT_EQ(b.text.view(), c.text) << c.what;
  }
}

// The field a row pastes into. The defaults give a rich multi-line field holding a plain paragraph
// with the caret at its start, so a row names just what differs. The text must be a single
// paragraph, because paste_target passes one block style for it.
struct PasteTarget {
  std::string_view text;
  BlockKind kind = BlockKind::PlainBlock;
  std::uint64_t caret = 0;
  bool rich = true;
  LineMode mode = LineMode::MultiLine;
};

EditBuffer paste_target(const PasteTarget& t) {
  EditBuffer b = EditBuffer::from_rich(t.text, {}, {BlockStyle{t.kind, 0}});
  b.rich = t.rich;
  b.line_mode = t.mode;
  b.set_caret(t.caret);
  return b;
}

// In an empty paragraph the first list item brings its bullet along. Inside "xy" it joins the
// paragraph, which stays plain, and the "y" after the caret moves to the end of the last item.
TEST(TextInput, PasteKeepsHtmlWhereTheFieldTakesIt) {
  using B = BlockKind;
  constexpr std::string_view kList = "<ul><li>a</li><li>b</li><li>c</li></ul>";
  // HTML made of plain paragraphs loses to the plain text beside it and is used when it comes
  // alone. A field that isn't rich takes the plain text too; without any, it gets the HTML's
  // visible text, with the script's content left out.
  const struct {
    const char* what;
    PasteTarget target;
    std::string_view html;
    std::string_view plain;
    // When false, a pill's text is still pasted but its span is not.
    bool keep_pills;
    std::string_view text;
    std::vector<BlockStyle> blocks;
    std::vector<EditSpan> styles;
  } cases[] = {
      {"a list into an empty paragraph",
       {""},
       kList,
       "a\nb\nc",
       true,
       "a\nb\nc",
       {{B::BulletItem, 0}, {B::BulletItem, 0}, {B::BulletItem, 0}},
       {}},
      {"a list inside a paragraph",
       {"xy", B::PlainBlock, 1},
       kList,
       "a\nb\nc",
       true,
       "xa\nb\ncy",
       {{}, {B::BulletItem, 0}, {B::BulletItem, 0}},
       {}},
      {"styled HTML into code",
       {"x", B::CodeBlock, 1},
       "<b>b</b>",
       "b",
       true,
       "xb",
       {{B::CodeBlock, 0}},
       {}},
      {"two paragraphs on one line",
       {"", B::PlainBlock, 0, true, LineMode::SingleLine},
       "<p><b>one</b></p><p>two</p>",
       "one\ntwo",
       true,
       "one two",
       {{}},
       {{StyleKind::Bold, "", 0, 3}}},
      {"pills off", {""}, "<span data-pill='7'>team</span>", "team", false, "team", {{}}, {}},
      {"pills on",
       {""},
       "<span data-pill='7'>team</span>",
       "team",
       true,
       "team",
       {{}},
       {{StyleKind::Pill, "7", 0, 4}}},
      {"a plain field takes the plain text",
       {"", B::PlainBlock, 0, false},
       "<b>rich</b>",
       "plain",
       true,
       "plain",
       {{}},
       {}},
      {"a plain field without plain text",
       {"", B::PlainBlock, 0, false},
       "<b>Ranked</b> <script>x()</script>game",
       "",
       true,
       "Ranked game",
       {{}},
       {}},
      {"plain-looking HTML gives the plain text",
       {""},
       "<p>html</p>",
       "plain",
       true,
       "plain",
       {{}},
       {}},
      {"HTML alone is rich", {""}, "<p>html</p>", "", true, "html", {{}}, {}},
  };
  for (const auto& c : cases) {
    EditBuffer b = paste_target(c.target);
    EXPECT_FALSE(b.paste(c.html, c.plain, c.keep_pills).copied);
    EXPECT_EQ(b.text.view(), c.text) << c.what;
    EXPECT_EQ(b.blocks, c.blocks) << c.what;
    EXPECT_EQ(b.styles, c.styles) << c.what;
    // The text after the old caret is untouched, so the caret must be as far from the end as
    // before. With "xy" and caret 1 that is one byte: "xa\nb\ncy" has 7 bytes and the caret ends
    // at 6.
    EXPECT_EQ(b.head, b.text.size() - (c.target.text.size() - c.target.caret))
        << c.what << ": the caret ends after the paste";
  }
}

TEST(TextInput, ARichPasteIsOneUndoStep) {
  EditBuffer b = paste_target({"keep"});
  b.set_caret(4);
  // With no plain text beside it, the HTML is used. Its first item joins "keep" and the second
  // adds a paragraph, so the undo has to bring back the blocks as well as the text.
  b.paste("<ul><li>a</li><li>b</li></ul>", "", true);
  EXPECT_EQ(b.text.view(), "keepa\nb");
  b.undo();
  EXPECT_EQ(b.text.view(), "keep");
  EXPECT_EQ(b.blocks, std::vector<BlockStyle>{BlockStyle{}});
}

TEST(TextInput, AMaskedFieldTypesAtTheEnd) {
  EditBuffer b;
  b.set_secure(true);
  b.line_mode = LineMode::MultiLine;
  b.insert_text("abc");
  // In a multi-line secure field the mask has no positions inside it, so this caret is not
  // followed and "d" goes to the end.
  b.set_caret(1);
  b.insert_text("d");
  EXPECT_EQ(b.text.view(), "abcd");
  b.set_selection(1, 2);
  b.insert_text("x");
  EXPECT_EQ(b.text.view(), "x") << "a selection in the mask covers everything";
}

}  // namespace
}  // namespace tarn
