/*
 * Checks inline styles, paragraph kinds and list levels by running the editing commands on small
 * rich buffers. The buffers come from a helper that builds text, spans and blocks and switches on
 * rich multi-line editing. The table test selects a range, runs one command, compares the spans
 * exactly, and then undoes once to get the initial spans back. The caret test reverses the order:
 * the style command runs first and shows its effect in the text typed after it. The last test
 * reads levels, kinds and the undo count directly from the buffer.
 */
#include "tarn-edit/formatting.h"

#include <gtest/gtest.h>

#include <functional>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

using K = StyleKind;

EditSpan span(K kind, std::uint64_t start, std::uint64_t end, std::string text = "") {
  return {kind, std::move(text), start, end};
}

// The two flags are set after from_rich has built the buffer, and a test may still change them
// before its first command, as the single-line case below does.
EditBuffer rich(std::string_view text, std::vector<EditSpan> spans = {},
                std::vector<BlockStyle> blocks = {}) {
  EditBuffer b = EditBuffer::from_rich(text, std::move(spans), std::move(blocks));
  b.rich = true;
  b.line_mode = LineMode::MultiLine;
  return b;
}

TEST(Formatting, StyleTogglesOverASelection) {
  const struct {
    const char* what;
    std::vector<EditSpan> spans;
    std::uint64_t start, end;
    std::function<void(EditBuffer&)> command;
    std::vector<EditSpan> want;
  } cases[] = {
      {"bold over a word",
       {},
       0,
       3,
       [](EditBuffer& b) {
         toggle_style(b, {K::Bold, ""});
       },
       {span(K::Bold, 0, 3)}},
      {"toggled again it goes",
       {span(K::Bold, 0, 3)},
       0,
       3,
       [](EditBuffer& b) {
         toggle_style(b, {K::Bold, ""});
       },
       {}},
      {"no span covers the selection: bold is added and merged",
       {span(K::Bold, 0, 3)},
       0,
       5,
       [](EditBuffer& b) {
         toggle_style(b, {K::Bold, ""});
       },
       {span(K::Bold, 0, 5)}},
      {"removing italic from the middle",
       {span(K::Italic, 0, 7)},
       2,
       4,
       [](EditBuffer& b) { remove_style(b, K::Italic); },
       {span(K::Italic, 0, 2), span(K::Italic, 4, 7)}},
      {"a link goes whatever its target",
       {span(K::Link, 0, 7, "y")},
       0,
       3,
       [](EditBuffer& b) { remove_style(b, K::Link); },
       {span(K::Link, 3, 7, "y")}},
      {"another target replaces the link's",
       {span(K::Link, 0, 7, "y")},
       0,
       7,
       [](EditBuffer& b) {
         toggle_style(b, {K::Link, "x"});
       },
       {span(K::Link, 0, 7, "x")}},
      {"the same target removes it",
       {span(K::Link, 0, 7, "x")},
       0,
       7,
       [](EditBuffer& b) {
         toggle_style(b, {K::Link, "x"});
       },
       {}},
      {"a pill over a range takes the pills it overlaps (the selection grew to hold them)",
       {span(K::Pill, 0, 2, "a")},
       1,
       5,
       [](EditBuffer& b) {
         add_style(b, {K::Pill, "b"});
       },
       {span(K::Pill, 0, 5, "b")}},
  };
  for (const auto& c : cases) {
    EditBuffer b = rich("abc def", c.spans);
    // The commands take no range and work on the current selection, so it has to be set first.
    // Offsets are bytes with an exclusive end: 0 to 3 selects "abc".
    b.set_selection(c.start, c.end);
    c.command(b);
    // The vectors must match span for span. Bold added over 0 to 5 where 0 to 3 is already bold
    // has to give one span 0 to 5, not two that touch.
    EXPECT_EQ(b.styles, c.want) << c.what;
    b.undo();
    EXPECT_EQ(b.styles, c.spans) << c.what << ": one undoable step";
  }
}

TEST(Formatting, AtACaretStylesWaitForTheNextTypedText) {
  // With nothing selected there is no text to style yet. The typed "x" lands at byte 1 and makes
  // "axb", so the pending bold covers 1 to 2.
  EditBuffer plain = rich("ab");
  plain.set_caret(1);
  toggle_style(plain, {K::Bold, ""});
  plain.insert_typed("x");
  EXPECT_EQ(plain.styles, std::vector<EditSpan>{span(K::Bold, 1, 2)});

  // The text becomes "abx", and the bold span has to stay at 0 to 2 instead of growing to 3 with
  // the insertion.
  EditBuffer run = rich("ab", {span(K::Bold, 0, 2)});
  run.set_caret(2);
  toggle_style(run, {K::Bold, ""});
  run.insert_typed("x");
  EXPECT_EQ(run.styles, std::vector<EditSpan>{span(K::Bold, 0, 2)})
      << "toggled off at the end of a bold run, the next text is plain";

  EditBuffer code = rich("ab", {}, {{BlockKind::CodeBlock, 0}});
  code.set_caret(1);
  toggle_style(code, {K::Bold, ""});
  add_style(code, {K::Pill, "p"});
  EXPECT_FALSE(code.typing_styles) << "no styles in code, and no pill at a caret";
  // Neither refused command may leave an undo step behind.
  EXPECT_TRUE(code.history->undo.empty());
}

TEST(Formatting, BlocksAndListLevels) {
  EditBuffer b = rich("one\ntwo\nthree");
  // "one" fills bytes 0 to 2 and its line feed is byte 3, so offset 4 is already the start of
  // "two".
  b.set_selection(0, 4);
  set_block(b, BlockKind::BulletItem, 7);
  EXPECT_EQ(b.blocks[0], (BlockStyle{BlockKind::BulletItem, 3})) << "levels stop at 3";
  EXPECT_EQ(b.blocks[1].kind, BlockKind::PlainBlock)
      << "a selection ending after a line feed leaves the next paragraph out";
  EXPECT_TRUE(selection_has_list(b));
  EXPECT_TRUE(outdent(b));
  EXPECT_EQ(b.blocks[0].level, 2);
  EXPECT_TRUE(indent_list(b));
  // The first call goes from level 2 to 3 and this one cannot go higher, yet it returns true as
  // well. The result therefore does not tell whether a level changed.
  EXPECT_TRUE(indent_list(b));
  EXPECT_EQ(b.blocks[0].level, 3);

  b.set_caret(5);
  EXPECT_FALSE(selection_has_list(b));
  // The count is taken before the refused outdent, to show that a call returning false records
  // nothing.
  const std::size_t steps = b.history->undo.size();
  EXPECT_FALSE(outdent(b)) << "no list paragraph in the selection";
  EXPECT_EQ(b.history->undo.size(), steps);
  EXPECT_EQ(block_at_selection(b).kind, BlockKind::PlainBlock);

  // The bold span crosses the line feed at byte 3. Turning "abc" into code strips its part, and
  // the "d" at 4 to 5 stays bold.
  EditBuffer bold = rich("abc\nd", {span(K::Bold, 0, 5)});
  bold.set_caret(1);
  set_block(bold, BlockKind::CodeBlock, 0);
  EXPECT_EQ(bold.styles, std::vector<EditSpan>{span(K::Bold, 4, 5)})
      << "code takes no inline styles";

  EditBuffer single = rich("ab");
  single.line_mode = LineMode::SingleLine;
  set_block(single, BlockKind::Quote, 0);
  EXPECT_EQ(single.blocks[0].kind, BlockKind::PlainBlock);
  EXPECT_FALSE(outdent(single));
}

}  // namespace
}  // namespace tarn
