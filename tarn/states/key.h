#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "tarn-edit/key_kind.h"

namespace tarn {

// The modifier keys, each side apart.
enum class Modifier : std::uint8_t {
  ShiftLeft,
  ShiftRight,
  ControlLeft,
  ControlRight,
  AltLeft,
  AltRight,
  SuperLeft,
  SuperRight,
  Fn,
};

// A logical key. Only `Text` carries the text, `Command` the number,
// `Function` the function-key number and `Modifier` the modifier and whether
// it went down.
struct Key {
  using Kind = KeyKind;

  // Takes the text over; the plain string it came in is wiped.
  static Key text_key(std::string text) {
    Key key(Kind::Text);
    key.text = base::SecretText(std::move(text));
    return key;
  }
  static Key named(Kind kind) { return Key(kind); }
  static Key command_key(std::uint32_t number) {
    Key key(Kind::Command);
    key.command = number;
    return key;
  }
  static Key function_key(std::uint8_t number) {
    Key key(Kind::Function);
    key.function = number;
    return key;
  }
  static Key modifier_key(tarn::Modifier which, bool down) {
    Key key(Kind::Modifier);
    key.modifier = which;
    key.pressed = down;
    return key;
  }

  Key() = default;
  explicit Key(Kind k) : kind(k) {}

  // Variants and payloads equal, texts byte for byte.
  friend bool operator==(const Key& a, const Key& b);

  Kind kind = Kind::Enter;
  // Typed text may be a password: every buffer it leaves behind is wiped.
  base::SecretText text;
  std::uint32_t command = 0;
  std::uint8_t function = 0;
  tarn::Modifier modifier = tarn::Modifier::ShiftLeft;
  bool pressed = false;
};

// A key press as the window reports it.
struct KeyEvent {
  Key key;
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool meta = false;  // the system key
  bool repeat = false;
};

// The letter a shortcut chord names, lower case: a `Command` key's number,
// or the one ASCII letter the window reports as text while Control is held.
[[nodiscard]] std::optional<char32_t> chord_letter(const Key& key);

[[nodiscard]] std::string_view key_kind_name(Key::Kind kind);
[[nodiscard]] std::string_view modifier_name(Modifier modifier);

// The debug form the trace logs: the variant name, `Text("a")` with the text
// quoted and escaped, `Command(7)`, or the structure form of a modifier.
[[nodiscard]] std::string key_debug_text(const Key& key);

}  // namespace tarn
