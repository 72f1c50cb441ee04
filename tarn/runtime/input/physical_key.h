#pragma once

#include <cstdint>

namespace tarn {

// A physical key, numbered as the window system's enumeration of the UI
// Events `code` values (https://www.w3.org/TR/uievents-code/) numbers them.
// Listed are the keys the framework names: the 86 keys a shortcut may use
// and the modifier keys.
enum class PhysicalKey : std::uint8_t {
  Backquote = 0,
  Backslash = 1,
  BracketLeft = 2,
  BracketRight = 3,
  Comma = 4,
  Digit0 = 5,
  Digit9 = 14,
  Equal = 15,
  KeyA = 19,
  KeyZ = 44,
  Minus = 45,
  Period = 46,
  Quote = 47,
  Semicolon = 48,
  Slash = 49,
  AltLeft = 50,
  AltRight = 51,
  Backspace = 52,
  ControlLeft = 55,
  ControlRight = 56,
  Enter = 57,
  SuperLeft = 58,
  SuperRight = 59,
  ShiftLeft = 60,
  ShiftRight = 61,
  Space = 62,
  Tab = 63,
  Delete = 72,
  End = 73,
  Home = 75,
  Insert = 76,
  PageDown = 77,
  PageUp = 78,
  ArrowDown = 79,
  ArrowLeft = 80,
  ArrowRight = 81,
  ArrowUp = 82,
  Escape = 114,
  Fn = 115,
  F1 = 159,
  F24 = 182,
};

// The digits, letters and function keys lie in runs: KeyA + n is the n-th
// letter, Digit0 + n the digit n, F1 + n the key F(n + 1).
[[nodiscard]] constexpr PhysicalKey physical_key_at(PhysicalKey first, std::uint8_t offset) {
  return static_cast<PhysicalKey>(static_cast<std::uint8_t>(first) + offset);
}

}  // namespace tarn
