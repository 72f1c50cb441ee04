#include "tarn/runtime/commit/text_input.h"

#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

TEST(TextInputElement, PlainAndSecureFields) {
  const el::TextStyle style{0, 15.0f, 600.0f};
  EditBuffer plain("hello");
  const El shown = build_text_input_element(plain, style);
  ASSERT_TRUE(shown.text && shown.semantics);
  EXPECT_EQ((*shown.text)->text, "hello");
  EXPECT_EQ((*shown.text)->style, style);
  EXPECT_EQ((*shown.text)->wrap, 1);
  EXPECT_EQ((*shown.text)->secure, 0);
  ASSERT_TRUE((*shown.semantics)->edit_field);
  EXPECT_EQ((*shown.semantics)->edit_field->display_buffer.text.view(), "hello");
  EXPECT_FALSE((*shown.semantics)->edit_field->display_buffer.composition);

  EditBuffer secret("hunter2");
  secret.secure = true;
  const El masked = build_text_input_element(secret, style);
  EXPECT_EQ((*masked.text)->secure, 1);
  EXPECT_EQ((*masked.text)->text.find("hunter2"), std::string::npos);
  EXPECT_EQ((*masked.text)->text, secret.display_text().text);
}

// The element's copy only shows the text: the undo history stays the
// buffer's alone, so the next key grows it in place and undoes as before.
TEST(TextInputElement, DisplayCopyLeavesTheHistoryToTheBuffer) {
  EditBuffer buffer("ab");
  buffer.insert_typed("c");
  const El shown = build_text_input_element(buffer, {0, 15.0f, 600.0f});
  const EditBuffer& copy = (*shown.semantics)->edit_field->display_buffer;
  EXPECT_EQ(copy.history, nullptr);
  EXPECT_EQ(buffer.history.use_count(), 1);
  const EditHistory* held = buffer.history.get();
  buffer.insert_typed("d");
  EXPECT_EQ(buffer.history.get(), held);
  EXPECT_EQ(copy.text.view(), "abc");
  buffer.undo();
  EXPECT_EQ(buffer.text.view(), "ab");
}

}  // namespace
}  // namespace tarn
