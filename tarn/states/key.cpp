/*
 * Compares keys, reduces them to shortcut letters and renders them as debug text. The kind decides
 * which payload field counts, so each function looks at it before touching a payload. Kinds
 * without a payload share the default branches and are told apart by kind alone.
 */
#include "tarn/states/key.h"

#include <array>

#include <fmt/format.h>

#include "base/debug_text.h"

namespace tarn {
namespace {

// Indexed by the numeric value of KeyKind, without a bounds check, so the order here must follow
// the enum.
constexpr std::array<std::string_view, 22> kKindNames = {
    "Text",   "Enter", "Backspace", "Delete",   "Left",        "Right",       "Up",         "Down",
    "Home",   "End",   "PageUp",    "PageDown", "Insert",      "PrintScreen", "ScrollLock", "Pause",
    "Escape", "Tab",   "Command",   "Function", "ContextMenu", "Modifier",
};

constexpr std::array<std::string_view, 9> kModifierNames = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
    "AltRight",  "SuperLeft",  "SuperRight",  "Fn",
};

}  // namespace

// Payload fields that don't belong to the kind are ignored: two Enter keys are equal even if their
// `command` values differ.
bool operator==(const Key& a, const Key& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Key::Kind::Text:
      return a.text == b.text;
    case Key::Kind::Command:
      return a.command == b.command;
    case Key::Kind::Function:
      return a.function == b.function;
    case Key::Kind::Modifier:
      return a.modifier == b.modifier && a.pressed == b.pressed;
    default:
      return true;
  }
}

// A command number passes through unchanged, with no case folding or range check. Text must be
// exactly one ASCII letter: "S" gives 83 - 65 + 97 = 115, which is 's', while "ab", "1" and empty
// text give nothing.
std::optional<char32_t> chord_letter(const Key& key) {
  if (key.kind == Key::Kind::Command) return static_cast<char32_t>(key.command);
  if (key.kind != Key::Kind::Text || key.text.size() != 1) return std::nullopt;
  const char c = key.text.view()[0];
  if (c >= 'a' && c <= 'z') return static_cast<char32_t>(c);
  if (c >= 'A' && c <= 'Z') return static_cast<char32_t>(c - 'A' + 'a');
  return std::nullopt;
}

std::string_view key_kind_name(Key::Kind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

std::string_view modifier_name(Modifier modifier) {
  return kModifierNames[static_cast<std::size_t>(modifier)];
}

std::string key_debug_text(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Text:
      return fmt::format("Text({})", base::debug_quoted(key.text));
    case Key::Kind::Command:
      return fmt::format("Command({})", key.command);
    case Key::Kind::Function:
      return fmt::format("Function({})", key.function);
    case Key::Kind::Modifier:
      return fmt::format("Modifier {{ modifier: {}, pressed: {} }}", modifier_name(key.modifier),
                         key.pressed);
    default:
      return std::string(key_kind_name(key.kind));
  }
}

}  // namespace tarn
