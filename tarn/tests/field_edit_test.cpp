#include <gtest/gtest.h>

#include "tarn/runtime/input/field_edit.h"

namespace tarn {
namespace {

KeyEvent key_event(Key key, bool control = false, bool shift = false, bool alt = false) {
  KeyEvent event{std::move(key)};
  event.control = control;
  event.shift = shift;
  event.alt = alt;
  return event;
}

TEST(FieldKeyPress, WhichKeysTheFieldTakes) {
  const struct {
    const char* what;
    KeyEvent key;
    std::optional<EditKey> edit;
    char32_t character;
  } cases[] = {
      {"typed text", key_event(Key::text_key("a")), EditKey::Text, 0},
      {"Ctrl+A selects all", key_event(Key::text_key("a"), true), EditKey::Command, U'a'},
      {"Ctrl+Shift+Z redoes", key_event(Key::text_key("Z"), true, true), EditKey::Command, U'z'},
      {"Ctrl+Shift+Y is no shortcut", key_event(Key::text_key("y"), true, true), std::nullopt, 0},
      {"Ctrl+Q stays with the app", key_event(Key::text_key("q"), true), std::nullopt, 0},
      {"Ctrl+B needs a rich field", key_event(Key::text_key("b"), true), std::nullopt, 0},
      {"AltGr types", key_event(Key::text_key("@"), true, false, true), EditKey::Text, 0},
      {"Alt+Space is the window's", key_event(Key::text_key(" "), false, false, true), std::nullopt,
       0},
      {"Backspace", key_event(Key::named(Key::Kind::Backspace)), EditKey::Backspace, 0},
      {"Tab navigates", key_event(Key::named(Key::Kind::Tab)), std::nullopt, 0},
      {"PageDown scrolls", key_event(Key::named(Key::Kind::PageDown)), std::nullopt, 0},
      {"a command key", key_event(Key::command_key('x'), true), EditKey::Command, U'x'},
  };
  for (const auto& c : cases) {
    const std::optional<KeyPress> press = field_key_press(c.key);
    ASSERT_EQ(press.has_value(), c.edit.has_value()) << c.what;
    if (!press) continue;
    EXPECT_EQ(press->key, *c.edit) << c.what;
    EXPECT_EQ(press->character, c.character) << c.what;
    EXPECT_EQ(press->command, c.key.control) << c.what << ": Control is the command key";
  }
}

TEST(FieldKeyPress, TypedTextIsMadeWellFormed) {
  const std::optional<KeyPress> press = field_key_press(key_event(Key::text_key("a\xff")));
  ASSERT_TRUE(press);
  EXPECT_EQ(press->text.view(), "a\uFFFD");
}

TEST(FocusedEditDeathTest, RunsOnce) {
  FocusedEdit edit = insert_text_edit("x");
  EditBuffer buffer;
  edit.run(buffer);
  EXPECT_EQ(buffer.text.view(), "x");
  EXPECT_DEATH(edit.run(buffer), "focused edit runs once");
}

}  // namespace
}  // namespace tarn
