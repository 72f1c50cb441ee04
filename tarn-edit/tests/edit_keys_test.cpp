#include <gtest/gtest.h>

#include "tarn-edit/caret_motion.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/key_press.h"

namespace tarn {
namespace {

KeyPress key(EditKey k) {
  KeyPress p;
  p.key = k;
  return p;
}

KeyPress typed(std::string_view text) {
  KeyPress p = key(EditKey::Text);
  p.text = base::SecretText(text);
  return p;
}

KeyPress chord(char32_t c, bool shift = false) {
  KeyPress p = key(EditKey::Command);
  p.character = c;
  p.ctrl = p.command = true;
  p.shift = shift;
  return p;
}

KeyPress with_word_chord(EditKey k) {
  KeyPress p = key(k);
  p.ctrl = p.command = true;
  return p;
}

TEST(EditKeys, TypingJoinsAndCaretKeysSealTheStep) {
  EditBuffer b;
  b.line_mode = LineMode::SingleLine;
  for (std::string_view c : {"a", "b", "c"})
    apply_edit(b, typed(c));
  apply_edit(b, key(EditKey::Left));
  apply_edit(b, typed("d"));
  EXPECT_EQ(b.text.view(), "abdc");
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
    b.line_mode = c.mode;
    b.edited = true;
    b.set_caret(1);
    KeyPress enter = key(EditKey::Enter);
    enter.shift = c.shift;
    EXPECT_EQ(apply_edit(b, enter).submit, c.submit) << c.what;
    EXPECT_EQ(b.text.view(), c.text) << c.what;
  }
}

TEST(EditKeys, BackspaceAndDelete) {
  const struct {
    const char* what;
    std::string_view text;
    std::uint64_t caret;
    KeyPress press;
    std::string_view left;
  } cases[] = {
      {"Backspace takes a flag whole", "a\U0001F1EB\U0001F1F7", 9, key(EditKey::Backspace), "a"},
      {"Backspace takes only the accent", "e\u0301", 3, key(EditKey::Backspace), "e"},
      {"Delete takes the cluster", "e\u0301x", 0, key(EditKey::Delete), "x"},
      {"word Backspace", "one two", 7, with_word_chord(EditKey::Backspace), "one "},
      {"word Delete", "one two", 0, with_word_chord(EditKey::Delete), "two"},
      {"Backspace at 0", "ab", 0, key(EditKey::Backspace), "ab"},
      {"Delete at the end", "ab", 2, key(EditKey::Delete), "ab"},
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
  b.set_secure(true);
  b.line_mode = LineMode::MultiLine;
  apply_edit(b, key(EditKey::Backspace));
  EXPECT_EQ(b.text.view(), "");
}

TEST(EditKeys, CopyCutAndEscape) {
  EditBuffer b("hello");
  b.set_selection(1, 3);
  EXPECT_EQ(apply_edit(b, chord(U'c')).copied, "el");
  EXPECT_EQ(apply_edit(b, chord(U'x')).copied, "el");
  EXPECT_EQ(b.text.view(), "hlo");
  b.set_caret(0);
  EXPECT_EQ(apply_edit(b, chord(U'c')).copied, "") << "a collapsed selection copies empty text";
  EXPECT_TRUE(apply_edit(b, key(EditKey::Escape)).dismiss);
  b.set_secure(true);
  apply_edit(b, chord(U'a'));
  EXPECT_FALSE(apply_edit(b, chord(U'c')).copied) << "a secure field copies nothing";
}

TEST(EditKeys, CommandChar) {
  KeyPress shift_y = chord(U'y', true);
  KeyPress alt_a = chord(U'a');
  alt_a.alt = true;
  EXPECT_EQ(command_char(chord(U'z', true)), U'z');
  EXPECT_EQ(command_char(shift_y), std::nullopt);
  EXPECT_EQ(command_char(alt_a), std::nullopt);
}

TEST(CaretMotion, WordStops) {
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
  EXPECT_EQ(next_word_start(b, 3), 6u);
  EXPECT_EQ(prev_word_start(b, 6), 2u);
  b.set_caret(1);
  apply_edit(b, key(EditKey::Right));
  EXPECT_EQ(b.head, 2u) << "Right stops before the pill";
  b.set_caret(1);
  move_head(b, 4, false);
  EXPECT_EQ(b.head, 6u);
  b.set_caret(7);
  move_head(b, 4, false);
  EXPECT_EQ(b.head, 2u);
}

TEST(CaretMotion, KeysInTextOrder) {
  EditBuffer b("ab\ncd");
  b.set_caret(4);
  apply_edit(b, key(EditKey::Home));
  EXPECT_EQ(b.head, 3u);
  apply_edit(b, key(EditKey::End));
  EXPECT_EQ(b.head, 5u);
  KeyPress shift_up = key(EditKey::Up);
  shift_up.shift = true;
  apply_edit(b, shift_up);
  EXPECT_EQ(b.anchor, 5u);
  EXPECT_EQ(b.head, 0u);
  apply_edit(b, key(EditKey::Right));
  EXPECT_EQ(b.anchor, 5u);
  EXPECT_EQ(b.head, 5u) << "Right collapses a selection at its end";
  KeyPress home = key(EditKey::Home);
  home.ctrl = home.command = true;
  apply_edit(b, home);
  EXPECT_EQ(b.head, 0u);

  EditBuffer secret("pw");
  secret.set_secure(true);
  secret.line_mode = LineMode::MultiLine;
  secret.set_caret(1);
  apply_edit(secret, key(EditKey::Left));
  EXPECT_EQ(secret.head, 2u) << "a masked field's caret stays at the end";
}

TEST(CaretMotion, SegmentsEndAtLineFeeds) {
  EXPECT_EQ(word_segment_after("ab\ncd", 3)->end, 5u);
  EXPECT_EQ(word_segment_after("ab\ncd", 2)->kind, WordSegmentKind::Gap);
  EXPECT_EQ(word_segment_after("ab", 2), std::nullopt);
}

}  // namespace
}  // namespace tarn
