/*
 * Exercises the buffer's state directly: its text, selection, blocks, revision counter and undo
 * history, and the context it offers to an input method. Most tests build a buffer, change it
 * through its methods or by writing its fields, and read the fields back. Offsets are byte offsets
 * throughout, so multi-byte characters and pills decide which of them a caret may take. The last
 * test looks at raw storage after the destructor has run.
 */
#include "tarn-edit/edit_buffer.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <new>

#include "tarn-edit/ime.h"

namespace tarn {
namespace {

EditSpan pill(std::uint64_t start, std::uint64_t end) {
  return {StyleKind::Pill, "p", start, end};
}

TEST(EditBuffer, ANewBufferHoldsOnePlainParagraphPerLine) {
  const EditBuffer empty;
  EXPECT_EQ(empty.blocks.size(), 1u);
  EXPECT_EQ(empty.anchor, 0u);
  EXPECT_EQ(empty.head, 0u);
  EXPECT_EQ(empty.line_mode, LineMode::Auto);
  EXPECT_EQ(empty.direction, EditDirection::Auto);

  const EditBuffer two("a\nb");
  EXPECT_EQ(two.blocks.size(), 2u);
  EXPECT_EQ(two.head, 3u);
  EXPECT_EQ(two.line_range(1), (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  // A line index past the last gives an empty range at the text's end.
  EXPECT_EQ(two.line_range(5), (std::pair<std::uint64_t, std::uint64_t>{3, 3}));
  // The level 7 is brought down to 3, the deepest a list item goes.
  EXPECT_EQ(EditBuffer::from_rich("x", {}, {{BlockKind::BulletItem, 7}}).blocks[0].level, 3);
  // The literal is split because "\x80b" would be read as one longer hex escape. The lone byte
  // 0x80 is no whole character and becomes U+FFFD.
  EXPECT_EQ(EditBuffer("a\x80"
                       "b")
                .text.view(),
            "a\uFFFDb")
      << "only whole characters";
}

// Line feeds are counted in 16-byte lanes and blocks of 255 lanes; lengths
// around both and feeds in every lane agree with a plain count.
TEST(EditBuffer, ParagraphCountOverLongTexts) {
  // 255 lanes of 16 bytes make 4080, so the lengths sit just below, on and just above both 16 and
  // 4080.
  for (const std::size_t length : {0u, 15u, 16u, 17u, 4079u, 4080u, 4081u, 20000u}) {
    std::string text(length, 'a');
    // A step of 3 shares no factor with 16, so in the long texts the feeds visit every position of
    // a lane.
    for (std::size_t i = 0; i < length; i += 3)
      text[i] = '\n';
    const EditBuffer b(text);
    EXPECT_EQ(b.paragraph_count(), std::count(text.begin(), text.end(), '\n') + 1)
        << "length " << length;
  }
  // With feeds alone, each of the 16 positions sees over 300 of them, more than a byte can count,
  // so the counters have to be emptied along the way.
  std::string all(5000, '\n');
  EXPECT_EQ(EditBuffer(all).paragraph_count(), 5001u) << "no lane counter overflows";
}

TEST(EditBuffer, OutsideOffsetsAreFlooredAndKeptOutOfPills) {
  // The é takes bytes 1 and 2, so offset 2 falls inside it and is floored to 1, while 99 is cut to
  // the length, 6.
  EditBuffer word("h\u00e9llo");
  word.set_selection(2, 99);
  EXPECT_EQ(word.anchor, 1u);
  EXPECT_EQ(word.head, 6u);

  const struct {
    std::uint64_t anchor, head, want_anchor, want_head;
  } cases[] = {
      {4, 4, 2, 2},    // nearer the start
      {5, 5, 8, 8},    // a tie goes to the end
      {4, 10, 2, 10},  // the selection only grows
      {10, 4, 10, 2}, {2, 2, 2, 2}, {8, 8, 8, 8},
  };
  for (const auto& c : cases) {
    EditBuffer b("0123456789ab");
    // The pill covers 2 to 8. Offset 4 is two bytes from its start and four from its end, so it
    // goes to 2; offset 5 is three from both.
    b.styles = {pill(2, 8)};
    b.set_selection(c.anchor, c.head);
    EXPECT_EQ(b.anchor, c.want_anchor) << c.anchor << "," << c.head;
    EXPECT_EQ(b.head, c.want_head) << c.anchor << "," << c.head;
  }
}

TEST(EditBuffer, SetTextStartsAfresh) {
  EditBuffer b("ab");
  b.insert_typed("c");
  b.blocks[0] = {BlockKind::Quote, 0};
  b.set_text("new\ntext");
  // The letter typed before `set_text` must not come back: the history went with the old text.
  b.undo();
  EXPECT_EQ(b.text.view(), "new\ntext");
  EXPECT_FALSE(b.edited);
  EXPECT_EQ(b.head, 8u);
  EXPECT_EQ(b.blocks.size(), 2u);
  EXPECT_EQ(b.blocks[0].kind, BlockKind::PlainBlock);
}

TEST(EditBuffer, ImeContextStaysInsideItsLineAndAKilobyteEachSide) {
  EditBuffer b(std::string(5000, 'a'));
  b.set_caret(3000);
  std::optional<ImeContext> c = b.ime_context();
  ASSERT_TRUE(c);
  // The window reaches 1024 bytes each way from the caret, from 3000 - 1024 = 1976 to 4024. The
  // selection is given relative to that start, hence 1024.
  EXPECT_EQ(c->offset, 1976u);
  EXPECT_EQ(c->text.size(), 4024u - 1976u);
  EXPECT_EQ(c->selection_start, 1024u);
  EXPECT_EQ(c->selection_end, 1024u);

  std::string lines(5000, 'a');
  // The feed at 2500 lies inside the kilobyte before the caret, so the context starts at 2501, the
  // line's first byte, instead of 1976.
  lines[2500] = '\n';
  b.set_text(lines);
  b.set_caret(3000);
  EXPECT_EQ(b.ime_context()->offset, 2501u);

  // No context is given while a composition is shown, nor for a secure field, whose text must not
  // reach the input method.
  b.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  EXPECT_FALSE(b.ime_context());
  EditBuffer secret("pin");
  secret.set_secure(true);
  EXPECT_FALSE(secret.ime_context());
}

TEST(EditBuffer, ParagraphsCarryTheirBlocksAndSoftBreaks) {
  EditBuffer b("a\nb\nc");
  b.blocks = {{BlockKind::BulletItem, 1}, {BlockKind::BulletItem, 1}, {BlockKind::PlainBlock, 0}};
  b.soft_breaks = {1};
  const std::vector<ParagraphInfo> p = b.paragraphs();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].start, 2u);
  EXPECT_EQ(p[1].end, 3u);
  EXPECT_EQ(p[1].kind, BlockKind::BulletItem);
  // The joined mark sits on the paragraph after the soft break, not on the one before it.
  EXPECT_TRUE(p[1].joined);
  EXPECT_FALSE(p[2].joined);
}

// The revision tells a reader whether an operation changed the text; it
// must move for every change of the bytes and for nothing else.
TEST(EditBuffer, TheTextRevisionMovesWithEveryChangeAndOnlyThen) {
  const struct {
    const char* what;
    std::function<void(EditBuffer&)> edit;
    bool moves;
  } cases[] = {
      {"typing", [](EditBuffer& b) { b.insert_typed("x"); }, true},
      {"deleting", [](EditBuffer& b) { b.replace_range(1, 2, "", StepKind::Delete); }, true},
      {"typing over a selection",
       [](EditBuffer& b) {
         b.set_selection(0, 1);
         b.insert_typed("z");
       },
       true},
      {"typing the selected text over itself",
       [](EditBuffer& b) {
         // The replaced and the new text are both "a". The revision follows the bytes and not the
         // call, so it has to stay.
         b.set_selection(0, 1);
         b.insert_typed("a");
       },
       false},
      {"deleting nothing", [](EditBuffer& b) { b.replace_range(1, 1, "", StepKind::Delete); },
       false},
      {"moving the caret", [](EditBuffer& b) { b.set_caret(0); }, false},
      {"a style over the text",
       [](EditBuffer& b) {
         // The snapshot is taken before the field is written directly; `record_edit` needs that
         // earlier state to make the change a step of the history.
         const std::optional<EditSnapshot> before = b.snapshot();
         b.styles = {{StyleKind::Bold, "", 0, 2}};
         b.record_edit(before, StepKind::Standalone);
       },
       false},
      {"undoing and redoing a style",
       [](EditBuffer& b) {
         const std::optional<EditSnapshot> before = b.snapshot();
         b.styles = {{StyleKind::Bold, "", 0, 2}};
         b.record_edit(before, StepKind::Standalone);
         // Both calls do restore a state here, but one that differs in styles alone, so the
         // revision stays.
         b.undo();
         b.redo();
       },
       false},
      {"undoing with nothing to undo", [](EditBuffer& b) { b.undo(); }, false},
      {"setting the same text", [](EditBuffer& b) { b.set_text("abc"); }, false},
      {"setting another text", [](EditBuffer& b) { b.set_text("abd"); }, true},
      {"a composition shown, not committed",
       [](EditBuffer& b) {
         apply_ime(b, ime::Preedit{"ka", std::nullopt, {}});
       },
       false},
      {"a composition committed",
       [](EditBuffer& b) {
         // A preedit is held beside the text and leaves it as it was; the commit is what changes
         // the bytes.
         apply_ime(b, ime::Preedit{"ka", std::nullopt, {}});
         apply_ime(b, ime::Commit{"ka"});
       },
       true},
      {"a line break in a multi-line field", [](EditBuffer& b) { b.insert_typed("\n"); }, true},
      {"typing into a secure field",
       [](EditBuffer& b) {
         b.set_secure(true);
         b.insert_typed("x");
       },
       true},
      {"pasting", [](EditBuffer& b) { (void)b.paste("", "p", false); }, true},
  };
  for (const auto& c : cases) {
    EditBuffer b("abc");
    const std::uint64_t revision = b.text_revision;
    const std::string text(b.text.view());
    c.edit(b);
    EXPECT_EQ(b.text_revision != revision, c.moves) << c.what;
    // Checks the table itself against the bytes, so a case with a wrong `moves` cannot pass by
    // agreeing with a wrong revision.
    EXPECT_EQ(b.text.view() != text, c.moves) << c.what << ": the text itself";
  }
}

TEST(EditBuffer, EachUndoAndRedoMovesTheTextRevision) {
  EditBuffer b("ab");
  b.insert_typed("c");
  std::uint64_t revision = b.text_revision;
  b.undo();
  EXPECT_NE(b.text_revision, revision) << "undo";
  // Read again, because redo is compared with the state after undo. Whether it returns to the
  // number from before the undo is left open.
  revision = b.text_revision;
  b.redo();
  EXPECT_NE(b.text_revision, revision) << "redo";
  EXPECT_EQ(b.clone().text_revision, b.text_revision) << "a clone holds the same text";
}

// The bytes a buffer leaves where its text stood once it is gone.
TEST(EditBuffer, DestructionZeroesTheText) {
  // The storage outlives the object built in it, so its bytes can still be read after the explicit
  // destructor call. Both the text and the composition are searched for.
  alignas(EditBuffer) unsigned char storage[sizeof(EditBuffer)];
  auto* b = new (storage) EditBuffer("pin");
  b->composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  b->~EditBuffer();
  EXPECT_EQ(memmem(storage, sizeof storage, "pin", 3), nullptr);
  EXPECT_EQ(memmem(storage, sizeof storage, "ka", 2), nullptr);
}

}  // namespace
}  // namespace tarn
