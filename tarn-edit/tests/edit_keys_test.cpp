/*
 * Drives buffers through `apply_edit` with made-up key presses and checks the text, blocks, caret
 * and returned result. No layout is passed, so caret keys move in text order. The small helpers
 * build the presses; block keys run through a shared table runner that compares the state after
 * the last key. The later tests also call the word-stop and caret functions directly, since the
 * word keys build on the same stops.
 */
#include <gtest/gtest.h>

#include <span>

#include "tarn-edit/caret_motion.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/key_press.h"

namespace tarn {
namespace {

KeyPress press(KeyKind k) {
  KeyPress p;
  p.key = k;
  return p;
}

KeyPress typed(std::string_view text) {
  KeyPress p = press(KeyKind::Text);
  p.text = base::SecretText(text);
  return p;
}

// `character` stays the lower-case letter even with Shift, which is reported by its own flag. Ctrl
// and command are both raised, as for a word chord.
KeyPress chord(char32_t c, bool shift = false) {
  KeyPress p = press(KeyKind::Command);
  p.character = c;
  p.ctrl = p.command = true;
  p.shift = shift;
  return p;
}

KeyPress with_word_chord(KeyKind k) {
  KeyPress p = press(k);
  p.ctrl = p.command = true;
  return p;
}

TEST(EditKeys, TypingJoinsAndCaretKeysSealTheStep) {
  EditBuffer b;
  b.line_mode = LineMode::SingleLine;
  for (std::string_view c : {"a", "b", "c"})
    apply_edit(b, typed(c));
  // Moves the caret from 3 to 2, so the d lands before the c, and also ends the typing step:
  // without it, one undo would take all four letters.
  apply_edit(b, press(KeyKind::Left));
  apply_edit(b, typed("d"));
  EXPECT_EQ(b.text.view(), "abdc");
  // The first undo takes the d, the second the three letters typed in a row, and the redo brings
  // those three back as one step.
  apply_edit(b, chord(U'z'));
  EXPECT_EQ(b.text.view(), "abc") << "the caret key sealed the step before d";
  apply_edit(b, chord(U'z'));
  EXPECT_EQ(b.text.view(), "");
  apply_edit(b, chord(U'z', true));
  EXPECT_EQ(b.text.view(), "abc") << "Shift+Ctrl+Z redoes";
  apply_edit(b, chord(U'a'));
  apply_edit(b, typed("x"));
  EXPECT_EQ(b.text.view(), "x") << "select all, then typing replaces it";
}

TEST(EditKeys, TextKeysTheFieldDoesNotType) {
  const struct {
    const char* what;
    KeyPress press;
    std::string_view text;
  } cases[] = {
      {"a control character", typed("\x08"), ""},
      {"a Control chord",
       [] {
         KeyPress p = typed("q");
         p.ctrl = p.command = true;
         return p;
       }(),
       ""},
      {"AltGr types",
       [] {
         // AltGr arrives as Ctrl and Alt together. The raised `alt` is what sets this press apart
         // from the Control chord above, which types nothing.
         KeyPress p = typed("@");
         p.ctrl = p.command = p.alt = true;
         return p;
       }(),
       "@"},
      {"Alt+Space is the window's",
       [] {
         KeyPress p = typed(" ");
         p.alt = true;
         return p;
       }(),
       ""},
      {"invalid UTF-8 is replaced", typed("a\xff"), "a\uFFFD"},
  };
  for (const auto& c : cases) {
    EditBuffer b;
    apply_edit(b, c.press);
    EXPECT_EQ(b.text.view(), c.text) << c.what;
  }
}

TEST(EditKeys, EnterSubmitsOrBreaksTheLine) {
  // The caret starts between a and b, so a break there gives "a\nb". The masked case gives "ab\n"
  // instead, because a masked field keeps its caret at the end.
  const struct {
    const char* what;
    LineMode mode;
    bool secure;
    bool shift;
    bool submit;
    std::string_view text;
  } cases[] = {
      {"single line", LineMode::SingleLine, false, false, true, "ab"},
      {"plain paragraph", LineMode::MultiLine, false, false, true, "ab"},
      {"Shift+Enter breaks", LineMode::MultiLine, false, true, false, "a\nb"},
      {"masked multi-line breaks", LineMode::MultiLine, true, false, false, "ab\n"},
      {"secure auto submits", LineMode::Auto, true, false, true, "ab"},
  };
  for (const auto& c : cases) {
    EditBuffer b("ab");
    if (c.secure) b.set_secure(true);
    // Set after `set_secure`, so the case's own mode is in force whatever that call does.
    b.line_mode = c.mode;
    // An unedited masked text can go as a whole on the next key, as the Backspace test below
    // shows. Marked as edited, the text must survive the Enter.
    b.edited = true;
    b.set_caret(1);
    KeyPress enter = press(KeyKind::Enter);
    enter.shift = c.shift;
    EXPECT_EQ(apply_edit(b, enter).submit, c.submit) << c.what;
    EXPECT_EQ(b.text.view(), c.text) << c.what;
  }
}

BlockStyle block(BlockKind kind, std::uint8_t level = 0) {
  return {kind, level};
}

// Blocks correspond to the lines of `text` by position. The field is made rich and multi-line,
// since keys on blocks act differently in plain and single-line fields.
EditBuffer rich_field(std::string_view text, std::vector<BlockStyle> blocks, std::uint64_t caret) {
  EditBuffer b = EditBuffer::from_rich(text, {}, std::move(blocks));
  b.rich = true;
  b.line_mode = LineMode::MultiLine;
  b.set_caret(caret);
  return b;
}

using B = BlockKind;

// Each case presses the keys one after another.
struct BlockKeyCase {
  const char* what;
  std::string_view text;
  std::vector<BlockStyle> blocks;
  std::uint64_t caret;
  std::vector<KeyPress> keys;
  std::string_view want_text;
  // One entry per line of `want_text`, so a key that adds or joins lines has to add or drop a
  // block with them.
  std::vector<BlockStyle> want_blocks;
};

// The keys of a case act on one buffer in turn and none may submit; text and blocks are compared
// after the last one.
void run_block_cases(std::span<const BlockKeyCase> cases) {
  for (const BlockKeyCase& c : cases) {
    EditBuffer b = rich_field(c.text, c.blocks, c.caret);
    for (const KeyPress& k : c.keys)
      EXPECT_FALSE(apply_edit(b, k).submit) << c.what;
    EXPECT_EQ(b.text.view(), c.want_text) << c.what;
    EXPECT_EQ(b.blocks, c.want_blocks) << c.what;
  }
}

TEST(EditKeys, EnterInListsQuotesAndCode) {
  const KeyPress enter = press(KeyKind::Enter);
  // Enter depends on the line being empty and on its place. In "a\n\nb" the empty code line at 2
  // has code after it, so a line is added; in "a\n" it is the last, so it turns plain and the text
  // stays. The second Enter in the list likewise changes the block alone.
  const BlockKeyCase cases[] = {
      {"a bullet item goes on in a new one",
       "item",
       {block(B::BulletItem, 1)},
       4,
       {enter},
       "item\n",
       {block(B::BulletItem, 1), block(B::BulletItem, 1)}},
      {"Enter on the new empty item leaves the list",
       "item",
       {block(B::BulletItem, 1)},
       4,
       {enter, enter},
       "item\n",
       {block(B::BulletItem, 1), block(B::PlainBlock)}},
      {"a quote goes on",
       "q",
       {block(B::Quote)},
       1,
       {enter},
       "q\n",
       {block(B::Quote), block(B::Quote)}},
      {"an empty code line in the middle adds a line",
       "a\n\nb",
       {block(B::CodeBlock), block(B::CodeBlock), block(B::CodeBlock)},
       2,
       {enter},
       "a\n\n\nb",
       {block(B::CodeBlock), block(B::CodeBlock), block(B::CodeBlock), block(B::CodeBlock)}},
      {"the empty last code line leaves the block",
       "a\n",
       {block(B::CodeBlock), block(B::CodeBlock)},
       2,
       {enter},
       "a\n",
       {block(B::CodeBlock), block(B::PlainBlock)}},
  };
  run_block_cases(cases);
  // Kept out of the table because the runner demands that no key submits, and this one must.
  EditBuffer plain = rich_field("ab", {block(B::PlainBlock)}, 1);
  EXPECT_TRUE(apply_edit(plain, enter).submit) << "a plain paragraph submits";
  EXPECT_EQ(plain.text.view(), "ab");
}

TEST(EditKeys, BackspaceAtTheStartOfABlock) {
  const KeyPress back = press(KeyKind::Backspace);
  // Caret 2 is the first byte after the feed of "x\n". Backspace there first undoes the block
  // where it can: level 2 goes to 1, and level 0 to a plain paragraph. Only the next press then
  // removes the feed, giving "xitem". A quote with text has no such middle step and joins at once.
  const BlockKeyCase cases[] = {
      {"a level-2 item outdents",
       "x\nitem",
       {block(B::PlainBlock), block(B::BulletItem, 2)},
       2,
       {back},
       "x\nitem",
       {block(B::PlainBlock), block(B::BulletItem, 1)}},
      {"at level 0 it becomes a paragraph, then joins the one above",
       "x\nitem",
       {block(B::PlainBlock), block(B::NumberedItem)},
       2,
       {back, back},
       "xitem",
       {block(B::PlainBlock)}},
      {"an empty quote becomes a paragraph",
       "x\n",
       {block(B::PlainBlock), block(B::Quote)},
       2,
       {back},
       "x\n",
       {block(B::PlainBlock), block(B::PlainBlock)}},
      {"a quote with text joins the paragraph above",
       "x\nq",
       {block(B::PlainBlock), block(B::Quote)},
       2,
       {back},
       "xq",
       {block(B::PlainBlock)}},
      {"code at the text's start becomes a paragraph",
       "c",
       {block(B::CodeBlock)},
       0,
       {back},
       "c",
       {block(B::PlainBlock)}},
      {"inside the item Backspace deletes",
       "item",
       {block(B::BulletItem, 2)},
       4,
       {back},
       "ite",
       {block(B::BulletItem, 2)}},
  };
  run_block_cases(cases);
  // In a multi-line field this press would just turn the item into a paragraph. Here it removes
  // the feed straight away.
  EditBuffer single = rich_field("x\nitem", {block(B::PlainBlock), block(B::BulletItem)}, 2);
  single.line_mode = LineMode::SingleLine;
  apply_edit(single, back);
  EXPECT_EQ(single.text.view(), "xitem") << "a single-line field, whose blocks stay, deletes";
}

TEST(EditKeys, TabIndentsListsAndTypesInCode) {
  const KeyPress tab = press(KeyKind::Tab);
  KeyPress shift_tab = tab;
  shift_tab.shift = true;
  // Levels run from 0 to 3: starting at 2, the first Tab reaches 3 and the second has no effect.
  // In code, Shift+Tab leaves even the text alone.
  const BlockKeyCase cases[] = {
      {"Tab in code types a tab",
       "ab",
       {block(B::CodeBlock)},
       0,
       {tab},
       "\tab",
       {block(B::CodeBlock)}},
      {"Shift+Tab in code changes nothing",
       "ab",
       {block(B::CodeBlock)},
       0,
       {shift_tab},
       "ab",
       {block(B::CodeBlock)}},
      {"Tab indents an item, never past 3",
       "i",
       {block(B::BulletItem, 2)},
       0,
       {tab, tab},
       "i",
       {block(B::BulletItem, 3)}},
      {"Shift+Tab outdents",
       "i",
       {block(B::NumberedItem, 2)},
       0,
       {shift_tab},
       "i",
       {block(B::NumberedItem, 1)}},
      {"Tab in plain text does nothing",
       "ab",
       {block(B::PlainBlock)},
       0,
       {tab},
       "ab",
       {block(B::PlainBlock)}},
  };
  run_block_cases(cases);
}

TEST(EditKeys, RightAtTheEndLeavesALastCodeBlock) {
  EditBuffer b = rich_field("code", {block(B::CodeBlock)}, 4);
  KeyPress shift_right = press(KeyKind::Right);
  shift_right.shift = true;
  apply_edit(b, shift_right);
  EXPECT_EQ(b.text.view(), "code") << "with Shift it only extends";
  // At the end of a last code block there is nowhere further right, so the key adds a plain line
  // after it and puts the caret there, at 5. This gives a way out of the block without Enter.
  apply_edit(b, press(KeyKind::Right));
  EXPECT_EQ(b.text.view(), "code\n");
  EXPECT_EQ(b.blocks, (std::vector<BlockStyle>{block(B::CodeBlock), block(B::PlainBlock)}));
  EXPECT_EQ(b.head, 5u);
  // The new line and its block were added as a single step, so one undo takes both away.
  apply_edit(b, chord(U'z'));
  EXPECT_EQ(b.text.view(), "code") << "one step";
}

TEST(EditKeys, StyleShortcuts) {
  EditBuffer b = rich_field("abc", {block(B::PlainBlock)}, 0);
  EXPECT_EQ(style_for_shortcut(b, chord(U'b')), StyleKind::Bold);
  EXPECT_EQ(style_for_shortcut(b, chord(U'u')), StyleKind::Underline);
  EXPECT_EQ(style_for_shortcut(b, chord(U'b', true)), std::nullopt) << "not with Shift";
  EditBuffer no_bold = b;
  // The mask has a bit per style: this value leaves Italic allowed and Bold not.
  no_bold.allowed_styles = 0b10;
  EXPECT_EQ(style_for_shortcut(no_bold, chord(U'b')), std::nullopt);
  EXPECT_EQ(style_for_shortcut(no_bold, chord(U'i')), StyleKind::Italic);
  EditBuffer plain("abc");
  EXPECT_EQ(style_for_shortcut(plain, chord(U'b')), std::nullopt) << "a plain field";

  b.set_selection(0, 3);
  apply_edit(b, chord(U'b'));
  EXPECT_EQ(b.styles, (std::vector<EditSpan>{{StyleKind::Bold, "", 0, 3}}));
  // With all its text selected, a plain field still ignores Ctrl+B, so the selection is not what
  // stops it.
  apply_edit(plain, chord(U'a'));
  apply_edit(plain, chord(U'b'));
  EXPECT_TRUE(plain.styles.empty());
}

TEST(EditKeys, BackspaceAndDelete) {
  const struct {
    const char* what;
    std::string_view text;
    std::uint64_t caret;
    KeyPress press;
    std::string_view left;
  } cases[] = {
      {"Backspace takes a flag whole", "a\U0001F1EB\U0001F1F7", 9, press(KeyKind::Backspace), "a"},
      {"Backspace takes only the accent", "e\u0301", 3, press(KeyKind::Backspace), "e"},
      {"Delete takes the cluster", "e\u0301x", 0, press(KeyKind::Delete), "x"},
      {"word Backspace", "one two", 7, with_word_chord(KeyKind::Backspace), "one "},
      {"word Delete", "one two", 0, with_word_chord(KeyKind::Delete), "two"},
      {"Backspace at 0", "ab", 0, press(KeyKind::Backspace), "ab"},
      {"Delete at the end", "ab", 2, press(KeyKind::Delete), "ab"},
  };
  for (const auto& c : cases) {
    EditBuffer b(c.text);
    b.set_caret(c.caret);
    apply_edit(b, c.press);
    EXPECT_EQ(b.text.view(), c.left) << c.what;
  }
}

TEST(EditKeys, AnUneditedMaskedPasswordGoesWhole) {
  EditBuffer b("secret");
  // `edited` is still false here, so a single Backspace clears all six characters; the user cannot
  // see which one would go.
  b.set_secure(true);
  b.line_mode = LineMode::MultiLine;
  apply_edit(b, press(KeyKind::Backspace));
  EXPECT_EQ(b.text.view(), "");
}

TEST(EditKeys, CopyCutAndEscape) {
  EditBuffer b("hello");
  b.set_selection(1, 3);
  EXPECT_EQ(apply_edit(b, chord(U'c')).copied, "el");
  // Copy left the selection in place, so cut returns the same "el" and then removes it.
  EXPECT_EQ(apply_edit(b, chord(U'x')).copied, "el");
  EXPECT_EQ(b.text.view(), "hlo");
  b.set_caret(0);
  // The result is optional: a collapsed selection gives an empty string, a secure field gives none
  // at all. Callers have to tell the two apart.
  EXPECT_EQ(apply_edit(b, chord(U'c')).copied, "") << "a collapsed selection copies empty text";
  EXPECT_TRUE(apply_edit(b, press(KeyKind::Escape)).dismiss);
  b.set_secure(true);
  apply_edit(b, chord(U'a'));
  EXPECT_FALSE(apply_edit(b, chord(U'c')).copied) << "a secure field copies nothing";
}

TEST(EditKeys, CommandChar) {
  KeyPress shift_y = chord(U'y', true);
  KeyPress alt_a = chord(U'a');
  alt_a.alt = true;
  // Shift is accepted with Z, where it means redo, but not with Y; Alt rules a chord out.
  EXPECT_EQ(command_char(chord(U'z', true)), U'z');
  EXPECT_EQ(command_char(shift_y), std::nullopt);
  EXPECT_EQ(command_char(alt_a), std::nullopt);
}

TEST(CaretMotion, WordStops) {
  // A stop is the start of a word, so "a, b" goes from 0 past the comma and the space to 3.
  // Apostrophes and decimal points stay inside their word, a hyphen divides two, and a feed is
  // skipped like a gap. At either end of the text the offset stays where it is.
  const struct {
    std::string_view text;
    std::uint64_t from;
    std::uint64_t next;
    std::uint64_t prev;
  } cases[] = {
      {"one two", 0, 4, 0},      {"one two", 4, 7, 0},   {"one two", 7, 7, 4},
      {"one two", 3, 4, 0},      {"a, b", 0, 3, 0},      {"a, b", 4, 4, 3},
      {"a, b", 3, 4, 0},         {"end\nnext", 0, 4, 0}, {"end\nnext", 4, 8, 0},
      {"can't x", 0, 6, 0},      {"3.14 x", 0, 5, 0},    {"well-known", 0, 5, 0},
      {"well-known", 10, 10, 5},
  };
  for (const auto& c : cases) {
    EditBuffer b(c.text);
    EXPECT_EQ(next_word_start(b, c.from), c.next) << c.text << " from " << c.from;
    EXPECT_EQ(prev_word_start(b, c.from), c.prev) << c.text << " from " << c.from;
  }
}

TEST(CaretMotion, PillsAreAtomic) {
  EditBuffer b = EditBuffer::from_rich("abPPPPcd", {{StyleKind::Pill, "v", 2, 6}}, {});
  // From inside the pill the next stop is its end, not a word boundary within its text.
  EXPECT_EQ(next_word_start(b, 3), 6u);
  EXPECT_EQ(prev_word_start(b, 6), 2u);
  b.set_caret(1);
  apply_edit(b, press(KeyKind::Right));
  EXPECT_EQ(b.head, 2u) << "Right stops before the pill";
  b.set_caret(1);
  // Offset 4 is the middle of the pill from 2 to 6, so the direction of the move decides: coming
  // from 1 the head goes on to 6, coming from 7 it goes on to 2.
  move_head(b, 4, false);
  EXPECT_EQ(b.head, 6u);
  b.set_caret(7);
  move_head(b, 4, false);
  EXPECT_EQ(b.head, 2u);
}

TEST(CaretMotion, KeysInTextOrder) {
  EditBuffer b("ab\ncd");
  b.set_caret(4);
  apply_edit(b, press(KeyKind::Home));
  EXPECT_EQ(b.head, 3u);
  apply_edit(b, press(KeyKind::End));
  EXPECT_EQ(b.head, 5u);
  // With no layout there are no columns to keep, so Up from the second line goes to the text's
  // start. Shift leaves the anchor at 5.
  KeyPress shift_up = press(KeyKind::Up);
  shift_up.shift = true;
  apply_edit(b, shift_up);
  EXPECT_EQ(b.anchor, 5u);
  EXPECT_EQ(b.head, 0u);
  // The head is at 0, yet Right goes to 5: a selection collapses to its later offset, whichever
  // end the head was on.
  apply_edit(b, press(KeyKind::Right));
  EXPECT_EQ(b.anchor, 5u);
  EXPECT_EQ(b.head, 5u) << "Right collapses a selection at its end";
  KeyPress home = press(KeyKind::Home);
  home.ctrl = home.command = true;
  apply_edit(b, home);
  EXPECT_EQ(b.head, 0u);

  EditBuffer secret("pw");
  secret.set_secure(true);
  secret.line_mode = LineMode::MultiLine;
  // The caret asked for is 1, but after Left it stands at 2, the text's end.
  secret.set_caret(1);
  apply_edit(secret, press(KeyKind::Left));
  EXPECT_EQ(secret.head, 2u) << "a masked field's caret stays at the end";
}

TEST(CaretMotion, SegmentsEndAtLineFeeds) {
  // The segment from 3 is "cd" and ends with the text. Offset 2 is the feed itself, which counts
  // as a gap, and at the text's end there is no segment, so callers must test the result before
  // using it.
  EXPECT_EQ(word_segment_after("ab\ncd", 3)->end, 5u);
  EXPECT_EQ(word_segment_after("ab\ncd", 2)->kind, WordSegmentKind::Gap);
  EXPECT_EQ(word_segment_after("ab", 2), std::nullopt);
}

}  // namespace
}  // namespace tarn
