#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarn/runtime/input/shortcut_error.h"
#include "tarn/runtime/interaction/physical_key.h"

namespace tarn {

// Bits of a shortcut's modifiers byte.
inline constexpr std::uint8_t kShortcutCtrl = 1;
inline constexpr std::uint8_t kShortcutAlt = 2;
inline constexpr std::uint8_t kShortcutShift = 4;
inline constexpr std::uint8_t kShortcutSuper = 8;

// One physical key with a set of modifiers; every way to make one goes
// through the key table, so the key is always one of its 86. An optional
// shortcut (a menu entry's) stores PhysicalKey::Unidentified for none.
struct Shortcut {
  PhysicalKey key = PhysicalKey::KeyA;
  std::uint8_t modifiers = 0;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Reads "ctrl+shift+k": pieces split at "+", trimmed and lower-cased;
// modifiers first, each kind once, then exactly one key of the table
// (aliases, punctuation characters, "keyq", "digit1" allowed). Every failure
// is InvalidAccelerator carrying the whole text as given.
[[nodiscard]] std::expected<Shortcut, ShortcutError> parse_shortcut_text(std::string_view text);

// A menu's shortcut: the shortcut the text names, or the text itself when it
// names none (such an entry shows no shortcut). `primary_is_control` tells
// what "mod" means.
using KeyCombo = std::variant<Shortcut, std::string>;
[[nodiscard]] KeyCombo parse_key_combo(std::string_view text, bool primary_is_control = true);

// The canonical text, as menus and logs show a shortcut: "ctrl+shift+k".
// A key outside the table is a broken invariant.
[[nodiscard]] std::string shortcut_text(Shortcut shortcut);

// The labels of the modifiers set in `modifiers`, in the order ctrl, alt,
// shift, super: their symbols ("⌃", "⌥", "⇧", "⌘") or their names ("Ctrl",
// "Alt", "Shift", "Super"). A shortcut shown as text follows them with its
// key's name.
[[nodiscard]] std::vector<std::string> modifier_labels(std::uint8_t modifiers, bool symbols);

// What a menu shows for a shortcut, to be joined with "+": the modifier
// names, then the key's label ("Ctrl", "Shift", "K"; "Alt", "Return").
[[nodiscard]] std::vector<std::string> shortcut_labels(Shortcut shortcut);

// The registration id of a global shortcut, never reused in one process.
using ShortcutId = std::uint32_t;

// A cell the shortcut service shares with a registration: it stores the
// attachment generation there; 0 when made.
using RegistrationStamp = std::shared_ptr<std::atomic<std::uint64_t>>;

// A global shortcut needs Ctrl, Alt or Super unless its key is F1–F24;
// one that passes takes the next id (0, 1, 2, …) and a fresh stamp.
[[nodiscard]] std::expected<std::pair<ShortcutId, RegistrationStamp>, ShortcutError>
validate_global_shortcut(Shortcut shortcut);

}  // namespace tarn
