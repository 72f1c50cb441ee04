/*
 * Checks how edits become undo steps: which changes join the newest step, what a joined step
 * holds, and how undo and redo restore text, caret, spans and blocks. Small helpers imitate
 * keystrokes, and another undoes everything while counting the steps. Later tests cover the bounds
 * in steps and bytes, clones that share steps, a history that no longer fits the text, and undo
 * during a composition. Many of them write buffer fields directly, which bypasses the history on
 * purpose.
 */
#include "tarn-edit/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/graphemes.h"

namespace tarn {
namespace {

// Sends one byte per insert_typed call, like separate key presses, so that the history gets a
// chance to join them. Pass ASCII here, because a longer UTF-8 character would be split.
void type(EditBuffer& b, std::string_view text) {
  for (char c : text)
    b.insert_typed(std::string_view(&c, 1));
}

// Deletes from the start that backspace_start finds up to the caret. The caller's kind decides
// about joining, and the selection is not looked at.
void backspace(EditBuffer& b, StepKind kind) {
  const std::uint64_t start = backspace_start(b.text, b.head);
  b.replace_range(start, b.head, "", kind);
}

// Counts how many undo calls empty the stack. With a composition active the count would be one too
// high, because the first undo would just cancel it.
void undo_all(EditBuffer& b, std::size_t& steps) {
  steps = 0;
  while (!b.history->undo.empty()) {
    b.undo();
    ++steps;
  }
}

TEST(EditHistory, StepsJoinAndSplitByTheirKind) {
  const struct {
    const char* what;
    bool rich;
    std::function<void(EditBuffer&)> edit;
    std::size_t steps;
  } cases[] = {
      {"abc typed is one step", false, [](EditBuffer& b) { type(b, "abc"); }, 1},
      {"in a rich empty field the first character is its own step", true,
       [](EditBuffer& b) { type(b, "abc"); }, 2},
      {"a click between typing splits it", false,
       [](EditBuffer& b) {
         type(b, "ab");
         b.set_caret(1);
         type(b, "c");
       },
       2},
      {"Backspace after typing starts a step", false,
       [](EditBuffer& b) {
         // Three typed characters make one step. The first deletion starts a second step although
         // its kind is Delete, and the next deletion joins that one.
         type(b, "abc");
         backspace(b, StepKind::Delete);
         backspace(b, StepKind::Delete);
       },
       2},
      {"typing after deleting joins the deletion", false,
       [](EditBuffer& b) {
         // set_text leaves no step of its own, or the total would be more than 1. Deleting "d" and
         // "c" and typing "xy" gives "abxy" as a single step.
         b.set_text("abcd");
         backspace(b, StepKind::DeleteStart);
         backspace(b, StepKind::Delete);
         type(b, "xy");
       },
       1},
      {"typing over a selection starts a step, the next character joins it", false,
       [](EditBuffer& b) {
         // "ab" is the first step. The "x" that replaces the selection starts the second, and "y"
         // joins it.
         type(b, "ab");
         b.set_selection(0, 2);
         type(b, "xy");
       },
       2},
      {"a standalone change is alone", false,
       [](EditBuffer& b) {
         type(b, "ab");
         b.insert_text("!");
         type(b, "c");
       },
       3},
      {"moving the caret records nothing", false, [](EditBuffer& b) { b.set_caret(0); }, 0},
      {"a block changed between typing splits it", false,
       [](EditBuffer& b) {
         // Written without a record, so the blocks no longer match those the typing step ended
         // with, and "c" cannot join it.
         type(b, "ab");
         b.blocks[0] = {BlockKind::Quote, 0};
         type(b, "c");
       },
       2},
  };
  for (const auto& c : cases) {
    EditBuffer b;
    b.rich = c.rich;
    c.edit(b);
    // Copied before undo_all runs, as the target that the redo loop has to reach again.
    const std::string after(b.text.view());
    std::size_t steps = 0;
    undo_all(b, steps);
    EXPECT_EQ(steps, c.steps) << c.what;
    while (!b.history->redo.empty())
      b.redo();
    EXPECT_EQ(b.text.view(), after) << c.what << ": redoing everything gives the text back";
  }
}

TEST(EditHistory, UndoRestoresTextCaretAndSpans) {
  EditBuffer b;
  type(b, "abc");
  b.undo();
  EXPECT_EQ(b.text.view(), "");
  EXPECT_EQ(b.head, 0u);

  EditBuffer bold("bold text");
  // The snapshot has to be taken before the spans change, since record_edit gets the old state
  // from it.
  const std::optional<EditSnapshot> before = bold.snapshot();
  bold.styles = {{StyleKind::Bold, "", 0, 4}};
  bold.record_edit(before, StepKind::Standalone);
  ASSERT_EQ(bold.history->undo.size(), 1u);
  // Just the spans changed, so the step holds no removed text, and undo still has to take the bold
  // away.
  EXPECT_TRUE(bold.history->undo.back().removed->empty());
  bold.undo();
  EXPECT_TRUE(bold.styles.empty());
  EXPECT_EQ(bold.text.view(), "bold text");
}

EditStep step_of(std::uint64_t start, std::string_view removed, std::string_view inserted) {
  EditStep step;
  step.start = start;
  step.removed = shared_text(removed);
  step.inserted = shared_text(inserted);
  return step;
}

// A joined step holds the text around both steps' changes; a side with
// nothing around it keeps the text it had, shared, rather than a copy.
TEST(EditHistory, AJoinedStepCoversBothChanges) {
  const struct {
    const char* what;
    EditStep step;
    EditStep next;
    // The buffer's text between the two steps, over the range that both touch. For "c" deleted at
    // 3 and then "b" at 2, that is the "b" at 2 to 3 which the second step is about to remove.
    std::string_view mid;
    std::uint64_t start;
    std::string_view removed;
    std::string_view inserted;
    // Whether the joined step still points to the first step's removed text. The field below asks
    // the same about the second step's inserted text.
    bool removed_kept;
    bool inserted_kept;
  } cases[] = {
      {"typing on at the end of a run", step_of(3, "", "ab"), step_of(5, "", "c"), "ab", 3, "",
       "abc", true, false},
      {"typing where a deletion ended", step_of(2, "cd", ""), step_of(2, "", "x"), "", 2, "cd", "x",
       true, true},
      {"Backspace before a deletion", step_of(3, "c", ""), step_of(2, "b", ""), "b", 2, "bc", "",
       false, true},
      {"typing inside a typed run", step_of(1, "", "ace"), step_of(2, "", "b"), "ace", 1, "",
       "abce", true, false},
  };
  for (const auto& c : cases) {
    EditStep step = c.step;
    const SharedText next_inserted = c.next.inserted;
    step.absorb(c.mid, c.next);
    EXPECT_EQ(step.start, c.start) << c.what;
    EXPECT_EQ(step.removed->view(), c.removed) << c.what;
    EXPECT_EQ(step.inserted->view(), c.inserted) << c.what;
    // This compares the shared pointers and not the characters, so an equal copy would not count
    // as kept.
    EXPECT_EQ(step.removed == c.step.removed, c.removed_kept) << c.what;
    EXPECT_EQ(step.inserted == next_inserted, c.inserted_kept) << c.what;
  }
  EXPECT_EQ(shared_text(""), shared_text("")) << "every empty text is one";
}

// A change joined into the newest step leaves that step ending where the
// change left the buffer: redoing it restores the caret and the blocks.
TEST(EditHistory, AJoinedStepEndsWhereItsLastChangeLeftTheBuffer) {
  EditBuffer b("one\ntwo");
  b.blocks = {{BlockKind::Quote, 0}, {BlockKind::BulletItem, 1}};
  b.set_caret(3);
  type(b, "xyz");
  // Typing gave "onexyz" in one step. This deletion starts a second one, which the "!" joins,
  // leaving "onexy!" with the caret at 6.
  backspace(b, StepKind::Delete);
  type(b, "!");
  ASSERT_EQ(b.history->undo.size(), 2u);
  // This refers into the undo stack, so it is read before the undo calls below change that stack.
  const EditStep& newest = b.history->undo.back();
  EXPECT_EQ(newest.after.head, b.head);
  EXPECT_TRUE(same_blocks(newest.after.blocks, b.blocks));
  b.undo();
  EXPECT_EQ(b.text.view(), "onexyz\ntwo");
  b.undo();
  EXPECT_EQ(b.text.view(), "one\ntwo");
  EXPECT_EQ(b.head, 3u);
  b.redo();
  b.redo();
  EXPECT_EQ(b.text.view(), "onexy!\ntwo");
  EXPECT_EQ(b.head, 6u);
  ASSERT_EQ(b.blocks.size(), 2u);
  EXPECT_EQ(b.blocks[0].kind, BlockKind::Quote);
  EXPECT_EQ(b.blocks[1].kind, BlockKind::BulletItem);
}

TEST(EditHistory, BoundedInStepsAndBytes) {
  EditBuffer b;
  // Each insert_text is a step of its own. After 129 of them, undoing everything leaves one "x",
  // so 128 steps were kept.
  for (int i = 0; i < 129; ++i)
    b.insert_text("x");
  EXPECT_EQ(b.history->undo.size(), kUndoSteps);
  std::size_t steps = 0;
  undo_all(b, steps);
  EXPECT_EQ(b.text.view(), "x") << "the first change can no longer be undone";

  EditBuffer big;
  type(big, "abc");
  // The paste pushes the typed step out of the byte bound but is itself kept, so a single undo
  // leads back to "abc" and no further.
  big.insert_text(std::string(2 << 20, 'p'));
  EXPECT_EQ(big.history->undo.size(), 1u) << "the 2 MiB paste stays alone";
  big.undo();
  EXPECT_EQ(big.text.view(), "abc");
}

TEST(EditHistory, ACloneKeepsTheOriginalsSteps) {
  EditBuffer original;
  type(original, "ab");
  EditBuffer copy = original.clone();
  // The histories are equal straight after cloning. Editing the copy must then leave the original
  // with its one step.
  EXPECT_EQ(copy.history, original.history);
  type(copy, "cd");
  copy.insert_text("!");
  EXPECT_EQ(original.history->undo.size(), 1u);
  original.undo();
  EXPECT_EQ(original.text.view(), "");
}

// Copies share their steps chunk by chunk: each copy's undo and redo stay
// its own, and a step trimmed off releases its texts as soon as no copy
// holds it any more.
TEST(EditHistory, CopiesSharingStepsKeepTheirOwnAndReleaseTrimmedSteps) {
  EditBuffer b;
  for (int i = 0; i < 40; ++i)
    b.insert_text("x");
  {
    EditBuffer copy = b.clone();
    // The original falls to 35 steps, then gains 131 and is trimmed at the limit. The copy must
    // keep its 40 steps through all of this.
    for (int i = 0; i < 5; ++i)
      b.undo();
    b.insert_text("y");
    for (int i = 0; i < 130; ++i)
      b.insert_text("z");
    EXPECT_EQ(b.history->undo.size(), kUndoSteps);
    EXPECT_EQ(copy.history->undo.size(), 40u);
    std::size_t steps = 0;
    undo_all(copy, steps);
    EXPECT_EQ(steps, 40u);
    EXPECT_EQ(copy.text.view(), "");
    while (!copy.history->redo.empty())
      copy.redo();
    EXPECT_EQ(copy.text.view(), std::string(40, 'x'));
  }

  // A weak pointer does not keep the text alive, so expired() shows when the last step holding it
  // is gone. The stack is full here, so the next insertion trims this very step.
  const std::weak_ptr<const base::SecretText> oldest = b.history->undo.front().inserted;
  {
    EditBuffer copy = b.clone();
    b.insert_text("w");
    EXPECT_FALSE(oldest.expired()) << "the copy still holds the trimmed step";
  }
  EXPECT_TRUE(oldest.expired()) << "released with the last copy that held it";
  const std::weak_ptr<const base::SecretText> next = b.history->undo.front().inserted;
  b.insert_text("v");
  EXPECT_TRUE(next.expired()) << "trimmed with no copy holding it: released at once";
  std::size_t steps = 0;
  undo_all(b, steps);
  EXPECT_EQ(steps, kUndoSteps);
}

TEST(EditHistory, AStepThatNoLongerFitsClearsTheHistory) {
  EditBuffer b;
  type(b, "abc");
  EditBuffer copy = b.clone();
  // Bypasses the history, so the newest step no longer fits the text. The undo below must leave
  // the text alone and drop both stacks.
  b.text.assign("changed without a record");
  b.undo();
  EXPECT_EQ(b.text.view(), "changed without a record");
  EXPECT_TRUE(b.history->undo.empty());
  EXPECT_TRUE(b.history->redo.empty());
  copy.undo();
  EXPECT_EQ(copy.text.view(), "") << "the clone had its own copy of the history";
}

TEST(EditHistory, UndoWhileComposingOnlyCancels) {
  EditBuffer b;
  type(b, "ab");
  // The composition is not part of the text yet, so the undo discards it and keeps the typed "ab".
  b.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  b.undo();
  EXPECT_FALSE(b.composition);
  EXPECT_EQ(b.text.view(), "ab");
}

}  // namespace
}  // namespace tarn
