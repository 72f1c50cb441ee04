#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/ime.h"

namespace tarn {
namespace {

TEST(Ime, PreeditsChangeNoTextAndTheCommitIsOneStep) {
  EditBuffer b("ab");
  b.set_selection(0, 1);
  apply_preedit(b, "ka", std::nullopt, {});
  apply_preedit(b, "か", std::nullopt, {});
  EXPECT_EQ(b.text.view(), "ab");
  EXPECT_TRUE(b.history->undo.empty());
  EXPECT_EQ(b.display_text().text, "かb") << "the composition shows in place of the selection";
  apply_ime_commit(b, "か");
  EXPECT_EQ(b.text.view(), "かb");
  EXPECT_FALSE(b.composition);
  ASSERT_EQ(b.history->undo.size(), 1u);
  b.undo();
  EXPECT_EQ(b.text.view(), "ab");
}

TEST(Ime, AnEmptyPreeditLeavesTheSelectionAsItWas) {
  EditBuffer b("abc");
  b.set_selection(1, 3);
  apply_preedit(b, "x", std::nullopt, {});
  apply_preedit(b, "", std::nullopt, {});
  EXPECT_EQ(b.text.view(), "abc");
  EXPECT_FALSE(b.composition);
  EXPECT_EQ(b.selected_text(), "bc");
}

TEST(Ime, SelectRangeOnlyWithoutAComposition) {
  EditBuffer b("añb");
  apply_ime_select(b, 0, 2);
  EXPECT_EQ(b.selected_text(), "a") << "moved back to a character boundary";
  apply_preedit(b, "k", std::nullopt, {});
  apply_ime_select(b, 0, 4);
  EXPECT_EQ(b.selected_text(), "a") << "ignored while composing";
}

TEST(Ime, ASecureFieldOnlyCancels) {
  EditBuffer b("pw");
  b.composition = Composition{base::SecretText("k"), std::nullopt, {}};
  b.set_secure(true);
  apply_preedit(b, "k", std::nullopt, {});
  EXPECT_FALSE(b.composition);
  apply_ime_commit(b, "x");
  EXPECT_EQ(b.text.view(), "pw");
  EXPECT_FALSE(commit_composition(b));
}

TEST(Ime, CommittingTheCompositionTypesItFiltered) {
  EditBuffer b;
  b.line_mode = LineMode::SingleLine;
  EXPECT_FALSE(commit_composition(b));
  apply_preedit(b, "a\nb", std::nullopt, {});
  EXPECT_TRUE(commit_composition(b));
  EXPECT_EQ(b.text.view(), "ab");
  EXPECT_FALSE(b.composition);
}

TEST(Ime, Clauses) {
  EditBuffer b;
  apply_preedit(b, "abcd", std::pair<std::uint64_t, std::uint64_t>{1, 3}, {{0, 2, 1}, {2, 9, 0}});
  ASSERT_TRUE(b.composition);
  EXPECT_TRUE(b.composition->clauses.empty()) << "one clause past the text drops them all";
  const std::vector<CompositionClause> from_cursor{{0, 1, 0}, {1, 3, 1}, {3, 4, 0}};
  EXPECT_EQ(composition_clauses(b.composition), from_cursor);
  b.composition->cursor.reset();
  EXPECT_EQ(composition_clauses(b.composition), (std::vector<CompositionClause>{{0, 4, 0}}));
  apply_preedit(b, "abcd", std::nullopt, {{0, 2, 1}, {2, 4, 0}});
  EXPECT_EQ(composition_clauses(b.composition),
            (std::vector<CompositionClause>{{0, 2, 1}, {2, 4, 0}}));
  EXPECT_TRUE(composition_clauses(std::nullopt).empty());
}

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
