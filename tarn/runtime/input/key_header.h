#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "tarn/runtime/input/physical_key.h"

// The packed form in which the window host reports one keyboard change:
// a key with the modifiers held, a modifiers change, or a reset. Byte 0
// tells them apart, so a state travels as one 64-bit word through the
// input queue.
namespace tarn {

// A key event: bytes 0 to 4 the modifiers held (command is the platform's
// shortcut modifier, the same as Control here), then the pressed and
// repeat bits and the physical key.
struct KeyHeader {
  std::uint8_t shift = 0;
  std::uint8_t control = 0;
  std::uint8_t alt = 0;
  std::uint8_t command = 0;
  std::uint8_t super_key = 0;
  std::uint8_t pressed = 0;
  std::uint8_t repeat = 0;
  std::uint8_t physical = static_cast<std::uint8_t>(PhysicalKey::Unidentified);

  friend bool operator==(const KeyHeader&, const KeyHeader&) = default;
};
static_assert(sizeof(KeyHeader) == 8);

// The five modifiers as the runtime last heard them, one byte each.
struct ModifierBytes {
  std::uint8_t shift = 0;
  std::uint8_t control = 0;
  std::uint8_t alt = 0;
  std::uint8_t command = 0;
  std::uint8_t super_key = 0;

  friend bool operator==(const ModifierBytes&, const ModifierBytes&) = default;
};

// Byte 0 of a packed state: 0 or 1 a key (its shift byte), 2 a modifiers
// change with bytes 1 to 5 the modifiers, 3 the end of a key sequence
// (all modifiers released).
namespace input_state {
inline constexpr std::uint8_t kModifiersChanged = 2;
inline constexpr std::uint8_t kReset = 3;
}  // namespace input_state

[[nodiscard]] constexpr std::uint64_t pack_key_header(KeyHeader header) {
  return std::bit_cast<std::uint64_t>(header);
}
[[nodiscard]] constexpr KeyHeader unpack_key_header(std::uint64_t packed) {
  return std::bit_cast<KeyHeader>(packed);
}
[[nodiscard]] constexpr std::uint8_t input_state_kind(std::uint64_t packed) {
  return static_cast<std::uint8_t>(packed & 0xff);
}
[[nodiscard]] constexpr bool is_key_state(std::uint64_t packed) {
  return input_state_kind(packed) < input_state::kModifiersChanged;
}
// The modifiers as a shortcut mask: 1 Control, 2 Alt, 4 Shift, 8 Super.
[[nodiscard]] constexpr std::uint32_t modifier_mask(ModifierBytes m) {
  return (m.control | m.command ? 1u : 0u) | (m.alt ? 2u : 0u) | (m.shift ? 4u : 0u) |
         (m.super_key ? 8u : 0u);
}
// A modifiers change reported beside a pointer button.
[[nodiscard]] constexpr std::uint64_t pack_modifiers_change(ModifierBytes m) {
  const std::array<std::uint8_t, 8> bytes = {
      input_state::kModifiersChanged, m.shift, m.control, m.alt, m.command, m.super_key, 0, 0};
  return std::bit_cast<std::uint64_t>(bytes);
}

}  // namespace tarn
