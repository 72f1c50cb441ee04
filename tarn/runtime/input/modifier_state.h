#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "tarn/runtime/interaction/physical_key.h"
#include "tarn/states/key.h"

// Which modifier keys are down, each side apart, kept from the key events
// of the modifier keys and from the window system's modifiers reports; the
// differences become modifier key events that keyboard dispatch delivers
// like other keys.
namespace tarn {

// The five flags of a modifiers report, in the report's order. `primary` is
// the platform's primary shortcut modifier, Control here.
struct ModifierFlags {
  bool shift = false;
  bool primary = false;
  bool alt = false;
  bool control = false;
  bool super = false;

  friend bool operator==(const ModifierFlags&, const ModifierFlags&) = default;
};

namespace keyboard {

struct ModifiersReport {
  ModifierFlags flags;
};
// A key event, with the flags as they stood when it was made.
struct KeyInput {
  ModifierFlags flags;
  bool pressed = false;
  bool repeat = false;
  PhysicalKey key = PhysicalKey::KeyA;
};
// Any other input, such as the window losing the keyboard.
struct Other {};

}  // namespace keyboard

using KeyboardInput = std::variant<keyboard::ModifiersReport, keyboard::KeyInput, keyboard::Other>;

enum class ModifierTracking : std::uint8_t { Off, On };

// Mask bits are the `Modifier` enumerators: bit 0 left Shift up to bit 8 Fn.
struct ModifierState {
  std::uint16_t mask = 0;
  ModifierFlags last_report;
  // Off: nothing changes and no events are made.
  ModifierTracking tracking = ModifierTracking::On;
};

struct ModifierChanges {
  std::uint16_t set = 0;
  std::uint16_t clear = 0;

  friend bool operator==(const ModifierChanges&, const ModifierChanges&) = default;
};

// A changed modifier bit, with the input's flags brought up to date for the
// key's group.
struct ModifierKeyEvent {
  Modifier key = Modifier::ShiftLeft;
  bool pressed = false;
  ModifierFlags flags;

  friend bool operator==(const ModifierKeyEvent&, const ModifierKeyEvent&) = default;
};

// With `altgr`, a right Alt that is down keeps Control and Alt down against
// a report, since AltGr reaches the window system as Control with Alt.
[[nodiscard]] ModifierChanges modifier_changes(const ModifierState& state,
                                               const KeyboardInput& input, bool altgr);
// Silent input changes the mask alone.
std::vector<ModifierKeyEvent> apply_modifier_input(ModifierState& state, const KeyboardInput& input,
                                                   bool silent, bool altgr);

}  // namespace tarn
