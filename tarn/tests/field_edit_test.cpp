/*
 * Checks which key events an edit field takes for itself and what a focused edit does to a buffer.
 * field_key_press looks at the key, its modifiers and the buffer's line mode, block kind, richness
 * and secrecy, and returns a KeyPress or nothing; nothing leaves the key to the application, the
 * window or focus movement. The tables pair each event with the expected outcome, and the last
 * test runs an edit directly on a buffer.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/input/field_edit.h"

namespace tarn {
namespace {

// The flags go by position as control, shift, alt, so key_event(k, true, false, true) is Control
// with Alt.
KeyEvent key_event(Key key, bool control = false, bool shift = false, bool alt = false) {
  KeyEvent event{std::move(key)};
  event.control = control;
  event.shift = shift;
  event.alt = alt;
  return event;
}

// A one-line field of plain text, as Morvex's settings fields are.
EditBuffer plain_field() {
  EditBuffer b("text");
  b.line_mode = LineMode::SingleLine;
  return b;
}

TEST(FieldKeyPress, WhichKeysTheFieldTakes) {
  const struct {
    const char* what;
    KeyEvent key;
    // Empty where the field must decline the key.
    std::optional<KeyKind> edit;
    // The shortcut's letter in lower case, so a shifted "Z" is expected as U'z'; 0 for presses
    // that are not commands.
    char32_t character;
  } cases[] = {
      {"typed text", key_event(Key::text_key("a")), KeyKind::Text, 0},
      {"Ctrl+A selects all", key_event(Key::text_key("a"), true), KeyKind::Command, U'a'},
      {"Ctrl+Shift+Z redoes", key_event(Key::text_key("Z"), true, true), KeyKind::Command, U'z'},
      {"Ctrl+Shift+Y is no shortcut", key_event(Key::text_key("y"), true, true), std::nullopt, 0},
      {"Ctrl+Q stays with the app", key_event(Key::text_key("q"), true), std::nullopt, 0},
      {"Ctrl+B needs a rich field", key_event(Key::text_key("b"), true), std::nullopt, 0},
      {"AltGr types", key_event(Key::text_key("@"), true, false, true), KeyKind::Text, 0},
      {"Alt+Space is the window's", key_event(Key::text_key(" "), false, false, true), std::nullopt,
       0},
      {"Backspace", key_event(Key::named(Key::Kind::Backspace)), KeyKind::Backspace, 0},
      {"Tab navigates", key_event(Key::named(Key::Kind::Tab)), std::nullopt, 0},
      {"PageDown scrolls", key_event(Key::named(Key::Kind::PageDown)), std::nullopt, 0},
      {"a command key", key_event(Key::command_key('x'), true), KeyKind::Command, U'x'},
  };
  for (const auto& c : cases) {
    const std::optional<KeyPress> press = field_key_press(c.key, plain_field());
    // The assertion below ends the test on a mismatch, which keeps the later *c.edit from reading
    // an empty optional.
    ASSERT_EQ(press.has_value(), c.edit.has_value()) << c.what;
    if (!press) continue;
    EXPECT_EQ(press->key, *c.edit) << c.what;
    EXPECT_EQ(press->character, c.character) << c.what;
    // Holds for AltGr as well: its "@" comes with Control and Alt down, so the press has command
    // set although its kind is Text. Code that reads command alone would mistake such typing for a
    // shortcut.
    EXPECT_EQ(press->command, c.key.control) << c.what << ": Control is the command key";
  }
}

// A rich multi-line field whose caret sits in a paragraph of `kind`.
EditBuffer rich_field(BlockKind kind, bool secure = false) {
  EditBuffer b = EditBuffer::from_rich("item", {}, {BlockStyle{kind, 0}});
  b.rich = true;
  b.line_mode = LineMode::MultiLine;
  // Byte 2 is inside "item", the buffer's one paragraph, so the block at the caret is the one of
  // `kind`.
  b.set_caret(2);
  if (secure) b.set_secure(true);
  return b;
}

// Tab and the formatting shortcuts reach a field only where its blocks
// and options give them something to do; elsewhere Tab moves the focus.
TEST(FieldKeyPress, TabAndFormattingShortcutsWhereTheFieldUsesThem) {
  // Takes shift before control, the reverse of key_event, so tab(true) is Shift+Tab and tab(false,
  // true) is Ctrl+Tab.
  const auto tab = [](bool shift = false, bool control = false) {
    return key_event(Key::named(Key::Kind::Tab), control, shift);
  };
  const struct {
    const char* what;
    // Each case has its own buffer because the same Tab is taken in a list item or code block and
    // declined in a paragraph, a quote or a secure list.
    EditBuffer buffer;
    KeyEvent key;
    std::optional<KeyKind> edit;
  } cases[] = {
      {"Tab indents a list item", rich_field(BlockKind::BulletItem), tab(), KeyKind::Tab},
      {"Shift+Tab outdents it", rich_field(BlockKind::NumberedItem), tab(true), KeyKind::Tab},
      {"Ctrl+Tab is the runtime's", rich_field(BlockKind::BulletItem), tab(false, true),
       std::nullopt},
      {"Tab in code inserts a tab", rich_field(BlockKind::CodeBlock), tab(), KeyKind::Tab},
      {"Shift+Tab in code moves on", rich_field(BlockKind::CodeBlock), tab(true), std::nullopt},
      {"Tab in a paragraph moves on", rich_field(BlockKind::PlainBlock), tab(), std::nullopt},
      {"Tab in a quote moves on", rich_field(BlockKind::Quote), tab(), std::nullopt},
      {"a secure list keeps no Tab", rich_field(BlockKind::BulletItem, true), tab(), std::nullopt},
      {"Tab in a one-line field moves on", plain_field(), tab(), std::nullopt},
      {"Ctrl+B in a rich field", rich_field(BlockKind::PlainBlock),
       key_event(Key::text_key("b"), true), KeyKind::Command},
      {"Ctrl+I as a command key", rich_field(BlockKind::PlainBlock),
       key_event(Key::command_key('i'), true), KeyKind::Command},
      {"Ctrl+Shift+U is no shortcut", rich_field(BlockKind::PlainBlock),
       key_event(Key::text_key("U"), true, true), std::nullopt},
      {"Ctrl+U in a secure field", rich_field(BlockKind::PlainBlock, true),
       key_event(Key::text_key("u"), true), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<KeyPress> press = field_key_press(c.key, c.buffer);
    ASSERT_EQ(press.has_value(), c.edit.has_value()) << c.what;
    if (press) {
      EXPECT_EQ(press->key, *c.edit) << c.what;
    }
  }
}

TEST(FieldKeyPress, TypedTextIsMadeWellFormed) {
  // The byte 0xFF cannot occur in UTF-8; it becomes one U+FFFD while the valid "a" before it is
  // kept.
  const std::optional<KeyPress> press =
      field_key_press(key_event(Key::text_key("a\xff")), plain_field());
  ASSERT_TRUE(press);
  EXPECT_EQ(press->text.view(), "a\uFFFD");
}

// GoogleTest runs suites whose names end in DeathTest before the others, since forking is less
// risky before other tests have started threads.
TEST(FocusedEditDeathTest, RunsOnce) {
  FocusedEdit edit = insert_text_edit("x");
  EditBuffer buffer;
  edit.run(buffer);
  EXPECT_EQ(buffer.text.view(), "x");
  // The second run happens in a child process, so the abort does not end the test program; the
  // string is a pattern matched against what the child writes to stderr.
  EXPECT_DEATH(edit.run(buffer), "focused edit runs once");
}

}  // namespace
}  // namespace tarn
