/*
 * Sends input-method events to an EditBuffer and checks its text, selection, undo history and
 * composition after them. A preedit only sets the buffer's composition, which display_text lays
 * over the selection; a commit is what changes the text. The later tests call the functions around
 * apply_ime directly: composition_clauses, take_composition and ime_word_range.
 */
#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/ime.h"

namespace tarn {
namespace {

TEST(Ime, PreeditsChangeNoTextAndTheCommitIsOneStep) {
  EditBuffer b("ab");
  b.set_selection(0, 1);
  apply_ime(b, ime::Preedit{"ka", std::nullopt, {}});
  apply_ime(b, ime::Preedit{"か", std::nullopt, {}});
  EXPECT_EQ(b.text.view(), "ab");
  // Preedits stay out of the history, so the single undo below goes straight from the committed
  // text back to "ab".
  EXPECT_TRUE(b.history->undo.empty());
  EXPECT_EQ(b.display_text().text, "かb") << "the composition shows in place of the selection";
  apply_ime(b, ime::Commit{"か"});
  EXPECT_EQ(b.text.view(), "かb");
  EXPECT_FALSE(b.composition);
  ASSERT_EQ(b.history->undo.size(), 1u);
  b.undo();
  EXPECT_EQ(b.text.view(), "ab");
}

TEST(Ime, AnEmptyPreeditLeavesTheSelectionAsItWas) {
  EditBuffer b("abc");
  b.set_selection(1, 3);
  apply_ime(b, ime::Preedit{"x", std::nullopt, {}});
  // An empty preedit ends the composition. The earlier preedit never removed the selected "bc", so
  // there is no text to restore.
  apply_ime(b, ime::Preedit{"", std::nullopt, {}});
  EXPECT_EQ(b.text.view(), "abc");
  EXPECT_FALSE(b.composition);
  EXPECT_EQ(b.selected_text(), "bc");
}

TEST(Ime, SelectRangeOnlyWithoutAComposition) {
  EditBuffer b("añb");
  // The "ñ" takes bytes 1 and 2, so offset 2 lies inside it and moves back to 1.
  apply_ime(b, ime::SelectRange{0, 2});
  EXPECT_EQ(b.selected_text(), "a") << "moved back to a character boundary";
  apply_ime(b, ime::Preedit{"k", std::nullopt, {}});
  // Bytes 0 to 4 are the whole text, so a selection still at "a" proves that the event had no
  // effect.
  apply_ime(b, ime::SelectRange{0, 4});
  EXPECT_EQ(b.selected_text(), "a") << "ignored while composing";
}

TEST(Ime, ASecureFieldOnlyCancels) {
  EditBuffer b("pw");
  b.composition = Composition{base::SecretText("k"), std::nullopt, {}};
  b.set_secure(true);
  // set_secure has already dropped the composition set above; this preedit must not open a new
  // one.
  apply_ime(b, ime::Preedit{"k", std::nullopt, {}});
  EXPECT_FALSE(b.composition);
  apply_ime(b, ime::Commit{"x"});
  EXPECT_EQ(b.text.view(), "pw");
  EXPECT_FALSE(commit_composition(b));
}

TEST(Ime, CommittingTheCompositionTypesItFiltered) {
  EditBuffer b;
  b.line_mode = LineMode::SingleLine;
  EXPECT_FALSE(commit_composition(b));
  // The line feed is still in the composition here. The single-line filter removes it at the
  // commit, so "ab" is typed.
  apply_ime(b, ime::Preedit{"a\nb", std::nullopt, {}});
  EXPECT_TRUE(commit_composition(b));
  EXPECT_EQ(b.text.view(), "ab");
  EXPECT_FALSE(b.composition);
}

TEST(Ime, Clauses) {
  EditBuffer b;
  // The second clause ends at 9 in a text of four bytes.
  apply_ime(b, ime::Preedit{
                   "abcd", std::pair<std::uint32_t, std::uint32_t>{1, 3}, {{0, 2, 1}, {2, 9, 0}}});
  ASSERT_TRUE(b.composition);
  EXPECT_TRUE(b.composition->clauses.empty()) << "one clause past the text drops them all";
  // Without clauses of its own, the composition is split at its cursor range. For 1 to 3 in "abcd"
  // that gives the part before, the part inside and the part after, and only the part inside has 1
  // in third place.
  const std::vector<CompositionClause> from_cursor{{0, 1, 0}, {1, 3, 1}, {3, 4, 0}};
  EXPECT_EQ(composition_clauses(b.composition), from_cursor);
  // With neither clauses nor a cursor, the whole text is one clause.
  b.composition->cursor.reset();
  EXPECT_EQ(composition_clauses(b.composition), (std::vector<CompositionClause>{{0, 4, 0}}));
  apply_ime(b, ime::Preedit{"abcd", std::nullopt, {{0, 2, 1}, {2, 4, 0}}});
  EXPECT_EQ(composition_clauses(b.composition),
            (std::vector<CompositionClause>{{0, 2, 1}, {2, 4, 0}}));
  EXPECT_TRUE(composition_clauses(std::nullopt).empty());
}

// Handing the composition over: committed it becomes typed text, cancelled
// or replaced it is gone, and a range to select waits while it is open.
TEST(Ime, TakingTheCompositionSaysWhatIsLeftToDo) {
  // take_composition can empty the composition, so the commit, cancel and event cases each start
  // from a new buffer.
  const auto composing = [] {
    EditBuffer b("ab");
    b.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
    return b;
  };
  EditBuffer b = composing();
  std::vector<ImeAction> actions = take_composition(b, CompositionTake::Commit);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<ime_action::InsertText>(actions[0]).text.view(), "ka");
  EXPECT_FALSE(b.composition);
  EXPECT_TRUE(take_composition(b, CompositionTake::Commit).empty()) << "nothing left";

  b = composing();
  EXPECT_TRUE(take_composition(b, CompositionTake::Cancel).empty());
  EXPECT_FALSE(b.composition);

  b = composing();
  const ImeEvent select = ime::SelectRange{0, 1};
  EXPECT_TRUE(take_composition(b, CompositionTake::Event, &select).empty());
  ASSERT_TRUE(b.composition) << "put back unchanged";
  EXPECT_EQ(b.composition->text.view(), "ka");

  const ImeEvent other = ime::Enabled{};
  EXPECT_TRUE(take_composition(b, CompositionTake::Event, &other).empty());
  EXPECT_TRUE(b.composition);

  // With the composition gone, the event that was held back above now yields its action.
  b.cancel_composition();
  actions = take_composition(b, CompositionTake::Event, &select);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<ime_action::SelectRange>(actions[0]).end, 1u);
}

// The character at the offset decides, not the one before it: offset 5 in "hello world" is the
// space and gives an empty range, though a word ends there. A comma is a range of its own. An
// offset past the end comes back as an empty range at that same offset, not clamped to the text.
TEST(Ime, WordRange) {
  using Range = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(ime_word_range("hello world", 2), Range(0, 5));
  EXPECT_EQ(ime_word_range("hello world", 5), Range(5, 5));
  EXPECT_EQ(ime_word_range("hello world", 11), Range(11, 11));
  EXPECT_EQ(ime_word_range("a,", 1), Range(1, 2));
  EXPECT_EQ(ime_word_range("", 3), Range(3, 3));
}

}  // namespace
}  // namespace tarn
