#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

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
  b.set_selection(1, 4);
  EXPECT_FALSE(b.insert_text("").copied);
  EXPECT_EQ(b.text.view(), "ho");
  ASSERT_EQ(b.history->undo.size(), 1u);
  b.undo();
  EXPECT_EQ(b.text.view(), "hello");
}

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

TEST(TextInput, AMaskedFieldTypesAtTheEnd) {
  EditBuffer b;
  b.set_secure(true);
  b.line_mode = LineMode::MultiLine;
  b.insert_text("abc");
  b.set_caret(1);
  b.insert_text("d");
  EXPECT_EQ(b.text.view(), "abcd");
  b.set_selection(1, 2);
  b.insert_text("x");
  EXPECT_EQ(b.text.view(), "x") << "a selection in the mask covers everything";
}

}  // namespace
}  // namespace tarn
