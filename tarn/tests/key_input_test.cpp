/*
 * Checks how a key event from the window system, together with a mask of held modifiers, becomes
 * the key event the application reads. The helper press builds an event from its logical key, and
 * the second test adds typed text to it, because the conversion has to choose between the two.
 * Keys it cannot name give no event at all.
 */
#include "tarn/window/key_input.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using wsys::LogicalKey;

wsys::KeyEvent press(LogicalKey::Kind kind, std::string value,
                     wsys::KeyLocation location = wsys::KeyLocation::Standard) {
  wsys::KeyEvent event;
  event.logical = LogicalKey{kind, std::move(value)};
  event.location = location;
  return event;
}

TEST(KeyInput, EachReportedPressBecomesTheKeyTheApplicationReads) {
  using Kind = LogicalKey::Kind;
  // The flags after the key in the wanted event are shift, control, alt and meta, and the logo key
  // ends up as meta. F25, an unknown name and an unidentified key without text have no
  // counterpart, so they give nothing.
  const struct {
    wsys::KeyEvent event;
    std::uint32_t modifiers;
    std::optional<KeyEvent> want;
  } cases[] = {
      {press(Kind::Named, "Escape"), 0, KeyEvent{Key::named(Key::Kind::Escape)}},
      {press(Kind::Named, "ArrowLeft"), wsys::kShift, KeyEvent{Key::named(Key::Kind::Left), true}},
      {press(Kind::Character, "f"), wsys::kControl | wsys::kLogo,
       KeyEvent{Key::text_key("f"), false, true, false, true}},
      {press(Kind::Named, "F11"), wsys::kAlt, KeyEvent{Key::function_key(11), false, false, true}},
      {press(Kind::Named, "Control", wsys::KeyLocation::Right), 0,
       KeyEvent{Key::modifier_key(Modifier::ControlRight, true)}},
      {press(Kind::Named, "F25"), 0, std::nullopt},
      {press(Kind::Named, "CapsLockish"), 0, std::nullopt},
      {press(Kind::Unidentified, ""), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<KeyEvent> got = key_event_from(c.event, c.modifiers);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.event.logical.value;
    if (!got) continue;
    EXPECT_EQ(got->key, c.want->key) << c.event.logical.value;
    // Comparing the four flags together also catches a flag that is set without its modifier being
    // held.
    EXPECT_EQ((std::array{got->shift, got->control, got->alt, got->meta}),
              (std::array{c.want->shift, c.want->control, c.want->alt, c.want->meta}))
        << c.event.logical.value;
  }
  // A release names the key it lets go, a modifier's with its pressed flag off.
  wsys::KeyEvent release = press(Kind::Character, "a");
  release.pressed = false;
  ASSERT_TRUE(key_event_from(release, 0));
  EXPECT_EQ(key_event_from(release, 0)->key, Key::text_key("a"));
  // Without a side in its location, Control is taken as the left one.
  wsys::KeyEvent control_up = press(Kind::Named, "Control");
  control_up.pressed = false;
  ASSERT_TRUE(key_event_from(control_up, 0));
  EXPECT_EQ(key_event_from(control_up, 0)->key, Key::modifier_key(Modifier::ControlLeft, false));
}

// A press goes in with the text the keymap typed, modifiers applied; a
// chord that typed nothing, or a control code, keeps its unshifted key.
TEST(KeyInput, APressCarriesTheTextTheKeymapTyped) {
  using Kind = LogicalKey::Kind;
  const auto typed = [](Kind kind, std::string logical, std::optional<std::string> text) {
    wsys::KeyEvent event = press(kind, std::move(logical));
    event.pressed = true;
    event.text = std::move(text);
    return event;
  };
  // Typed text wins over the logical character: "[" with "{" gives "{". It even names a key that
  // is otherwise unidentified. The control code "\x1a" is refused in favour of "z", and Enter
  // stays a named key despite its "\r".
  const struct {
    wsys::KeyEvent event;
    Key want;
  } cases[] = {
      {typed(Kind::Character, "a", "A"), Key::text_key("A")},
      {typed(Kind::Character, "[", "{"), Key::text_key("{")},
      {typed(Kind::Character, "1", "!"), Key::text_key("!")},
      {typed(Kind::Character, "e", "\xe2\x82\xac"), Key::text_key("\xe2\x82\xac")},
      {typed(Kind::Unidentified, "", "\xc3\xa9"), Key::text_key("\xc3\xa9")},
      {typed(Kind::Character, "z", std::nullopt), Key::text_key("z")},
      {typed(Kind::Character, "z", "\x1a"), Key::text_key("z")},
      {typed(Kind::Named, "Enter", "\r"), Key::named(Key::Kind::Enter)},
  };
  for (const auto& c : cases) {
    const std::optional<KeyEvent> got = key_event_from(c.event, wsys::kShift);
    ASSERT_TRUE(got) << c.event.logical.value;
    EXPECT_EQ(got->key, c.want) << c.event.logical.value;
    // Shift stays reported although the typed text already reflects it.
    EXPECT_TRUE(got->shift);
  }
  // A release ignores the typed text, so the key pressed as "A" is let go as "a".
  wsys::KeyEvent release = typed(Kind::Character, "a", "A");
  release.pressed = false;
  EXPECT_EQ(key_event_from(release, wsys::kShift)->key, Key::text_key("a"));
}

}  // namespace
}  // namespace tarn
