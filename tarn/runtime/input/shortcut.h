#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/runtime/input/physical_key.h"
#include "tarn/states/key.h"

namespace tarn {

// Bits of a shortcut's modifiers byte.
inline constexpr std::uint8_t kShortcutCtrl = 1;
inline constexpr std::uint8_t kShortcutAlt = 2;
inline constexpr std::uint8_t kShortcutShift = 4;
inline constexpr std::uint8_t kShortcutSuper = 8;

// One physical key with a set of modifiers; validated shortcuts use only the
// 86 keys that have a canonical name.
struct Shortcut {
  PhysicalKey key = PhysicalKey::KeyA;
  std::uint8_t modifiers = 0;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The canonical text, as menus and logs show a shortcut: "ctrl+shift+k".
// A key without a canonical name is a broken invariant of the validation.
[[nodiscard]] std::string shortcut_text(Shortcut shortcut);

// The labels of the modifiers set in `modifiers`, in the order ctrl, alt,
// shift, super: their symbols ("⌃", "⌥", "⇧", "⌘") or their names ("Ctrl",
// "Alt", "Shift", "Super"). A shortcut shown as text follows them with its
// key's name.
[[nodiscard]] std::vector<std::string> modifier_labels(std::uint8_t modifiers, bool symbols);

// Alt+Space (shift ignored, not repeated): the window menu, never
// typeahead.
[[nodiscard]] bool is_alt_space(const KeyEvent& event);

}  // namespace tarn
