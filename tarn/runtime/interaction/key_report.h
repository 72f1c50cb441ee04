#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <variant>

#include "tarn/runtime/interaction/physical_key.h"

// What the window host reports of one keyboard change: a key with the
// modifiers held, a change of the modifiers alone, or the end of a key
// sequence.
namespace tarn {

// A key pressed or released: the modifiers held (command is the
// platform's shortcut modifier, the same as Control here), then the
// pressed and repeat bits and the physical key.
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

// The modifiers changed with no key, as beside a pointer button.
struct ModifiersChange {
  ModifierBytes modifiers;

  friend bool operator==(const ModifiersChange&, const ModifiersChange&) = default;
};

// A key sequence ended: every modifier is released.
struct KeysReset {
  friend bool operator==(const KeysReset&, const KeysReset&) = default;
};

using KeyboardReport = std::variant<KeyHeader, ModifiersChange, KeysReset>;

// The modifiers as a shortcut mask: 1 Control, 2 Alt, 4 Shift, 8 Super.
[[nodiscard]] constexpr std::uint32_t modifier_mask(ModifierBytes m) {
  return (m.control | m.command ? 1u : 0u) | (m.alt ? 2u : 0u) | (m.shift ? 4u : 0u) |
         (m.super_key ? 8u : 0u);
}

// An element's keyboard-state handler takes a report as one 64-bit word.
// Byte 0 tells the reports apart: 0 or 1 a key (its shift byte, the
// header's bytes in order), 2 a modifiers change with bytes 1 to 5 the
// modifiers, 3 a reset.
namespace input_state {
inline constexpr std::uint8_t kModifiersChanged = 2;
inline constexpr std::uint8_t kReset = 3;
}  // namespace input_state

[[nodiscard]] constexpr std::uint64_t pack_keyboard_report(const KeyboardReport& report) {
  if (const auto* key = std::get_if<KeyHeader>(&report)) return std::bit_cast<std::uint64_t>(*key);
  if (const auto* change = std::get_if<ModifiersChange>(&report)) {
    const ModifierBytes& m = change->modifiers;
    const std::array<std::uint8_t, 8> bytes = {
        input_state::kModifiersChanged, m.shift, m.control, m.alt, m.command, m.super_key, 0, 0};
    return std::bit_cast<std::uint64_t>(bytes);
  }
  return input_state::kReset;
}

[[nodiscard]] constexpr std::uint8_t input_state_kind(std::uint64_t packed) {
  return static_cast<std::uint8_t>(packed & 0xff);
}

// The key of a word whose kind is a key.
[[nodiscard]] constexpr KeyHeader unpack_key_header(std::uint64_t packed) {
  return std::bit_cast<KeyHeader>(packed);
}

}  // namespace tarn
