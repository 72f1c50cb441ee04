#include "tarn/runtime/input/shortcut.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/fatal.h"

namespace tarn {
namespace {

constexpr std::array<std::pair<PhysicalKey, std::string_view>, 26> kNamedKeys = {{
    {PhysicalKey::Escape, "escape"},
    {PhysicalKey::Enter, "enter"},
    {PhysicalKey::Space, "space"},
    {PhysicalKey::Tab, "tab"},
    {PhysicalKey::Backspace, "backspace"},
    {PhysicalKey::Delete, "delete"},
    {PhysicalKey::Insert, "insert"},
    {PhysicalKey::Home, "home"},
    {PhysicalKey::End, "end"},
    {PhysicalKey::PageUp, "pageup"},
    {PhysicalKey::PageDown, "pagedown"},
    {PhysicalKey::ArrowLeft, "left"},
    {PhysicalKey::ArrowRight, "right"},
    {PhysicalKey::ArrowUp, "up"},
    {PhysicalKey::ArrowDown, "down"},
    {PhysicalKey::Minus, "minus"},
    {PhysicalKey::Equal, "equal"},
    {PhysicalKey::Comma, "comma"},
    {PhysicalKey::Period, "period"},
    {PhysicalKey::Slash, "slash"},
    {PhysicalKey::Semicolon, "semicolon"},
    {PhysicalKey::Quote, "quote"},
    {PhysicalKey::BracketLeft, "bracketleft"},
    {PhysicalKey::BracketRight, "bracketright"},
    {PhysicalKey::Backslash, "backslash"},
    {PhysicalKey::Backquote, "backquote"},
}};

// The offset of `key` inside the run [first, last], if it lies there.
std::optional<std::uint8_t> offset_in(PhysicalKey key, PhysicalKey first, PhysicalKey last) {
  const auto k = static_cast<std::uint8_t>(key);
  if (k < static_cast<std::uint8_t>(first) || k > static_cast<std::uint8_t>(last)) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(k - static_cast<std::uint8_t>(first));
}

void append_key_name(std::string& out, PhysicalKey key) {
  if (const auto n = offset_in(key, PhysicalKey::KeyA, PhysicalKey::KeyZ)) {
    out += static_cast<char>('a' + *n);
    return;
  }
  if (const auto n = offset_in(key, PhysicalKey::Digit0, PhysicalKey::Digit9)) {
    out += static_cast<char>('0' + *n);
    return;
  }
  if (const auto n = offset_in(key, PhysicalKey::F1, PhysicalKey::F24)) {
    out += 'f';
    out += std::to_string(*n + 1);
    return;
  }
  for (const auto& [named, name] : kNamedKeys) {
    if (named == key) {
      out += name;
      return;
    }
  }
  base::fatal("validated physical shortcut key");
}

}  // namespace

std::string shortcut_text(Shortcut shortcut) {
  constexpr std::array<std::pair<std::uint8_t, std::string_view>, 4> kModifierWords = {{
      {kShortcutCtrl, "ctrl+"},
      {kShortcutAlt, "alt+"},
      {kShortcutShift, "shift+"},
      {kShortcutSuper, "super+"},
  }};
  std::string out;
  for (const auto& [bit, word] : kModifierWords) {
    if ((shortcut.modifiers & bit) != 0) out += word;
  }
  append_key_name(out, shortcut.key);
  return out;
}

std::vector<std::string> modifier_labels(std::uint8_t modifiers, bool symbols) {
  struct Label {
    std::uint8_t bit;
    std::string_view symbol;
    std::string_view name;
  };
  constexpr std::array<Label, 4> kLabels = {{
      {kShortcutCtrl, "\u2303", "Ctrl"},
      {kShortcutAlt, "\u2325", "Alt"},
      {kShortcutShift, "\u21E7", "Shift"},
      {kShortcutSuper, "\u2318", "Super"},
  }};
  std::vector<std::string> out;
  for (const Label& l : kLabels)
    if ((modifiers & l.bit) != 0) out.emplace_back(symbols ? l.symbol : l.name);
  return out;
}

bool is_alt_space(const KeyEvent& event) {
  return event.key.kind == Key::Kind::Text && event.key.text == " " && event.alt &&
         !event.control && !event.meta && !event.repeat;
}

}  // namespace tarn
