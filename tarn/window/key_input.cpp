#include "tarn/window/key_input.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace tarn {
namespace {

constexpr std::array<std::pair<std::string_view, Key::Kind>, 18> kNamedKeys = {{
    {"Enter", Key::Kind::Enter},
    {"Backspace", Key::Kind::Backspace},
    {"Delete", Key::Kind::Delete},
    {"ArrowLeft", Key::Kind::Left},
    {"ArrowRight", Key::Kind::Right},
    {"ArrowUp", Key::Kind::Up},
    {"ArrowDown", Key::Kind::Down},
    {"Home", Key::Kind::Home},
    {"End", Key::Kind::End},
    {"PageUp", Key::Kind::PageUp},
    {"PageDown", Key::Kind::PageDown},
    {"Insert", Key::Kind::Insert},
    {"PrintScreen", Key::Kind::PrintScreen},
    {"ScrollLock", Key::Kind::ScrollLock},
    {"Pause", Key::Kind::Pause},
    {"Escape", Key::Kind::Escape},
    {"Tab", Key::Kind::Tab},
    {"ContextMenu", Key::Kind::ContextMenu},
}};

std::optional<Modifier> modifier_named(std::string_view name, bool right) {
  if (name == "Shift") return right ? Modifier::ShiftRight : Modifier::ShiftLeft;
  if (name == "Control") return right ? Modifier::ControlRight : Modifier::ControlLeft;
  if (name == "Alt") return right ? Modifier::AltRight : Modifier::AltLeft;
  if (name == "Super") return right ? Modifier::SuperRight : Modifier::SuperLeft;
  if (name == "Fn") return Modifier::Fn;
  return std::nullopt;
}

// "F1" to "F24".
std::optional<std::uint8_t> function_number(std::string_view name) {
  if (name.size() < 2 || name.front() != 'F') return std::nullopt;
  unsigned number = 0;
  const auto [stop, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
  if (error != std::errc{} || stop != name.data() + name.size() || number < 1 || number > 24) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(number);
}

std::optional<Key> named_key(std::string_view name, bool right, bool pressed) {
  for (const auto& [text, kind] : kNamedKeys) {
    if (text == name) return Key::named(kind);
  }
  if (const auto modifier = modifier_named(name, right))
    return Key::modifier_key(*modifier, pressed);
  if (const auto number = function_number(name)) return Key::function_key(*number);
  return std::nullopt;
}

// Text a press typed: printable, as the window system sends with a
// character key (with Control held it sends none, or a control code).
bool typed_text(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::optional<KeyEvent> key_event_from(const wsys::KeyEvent& event, std::uint32_t modifiers) {
  std::optional<Key> key;
  switch (event.logical.kind) {
    case wsys::LogicalKey::Kind::Named:
      key =
          named_key(event.logical.value, event.location == wsys::KeyLocation::Right, event.pressed);
      break;
    case wsys::LogicalKey::Kind::Character:
      key = Key::text_key(event.logical.value);
      break;
    case wsys::LogicalKey::Kind::Unidentified:
      break;
  }
  // A press that typed text goes in as the keymap typed it, Shift and
  // AltGr applied ("A" for Shift+a, "{" for Shift+[): the logical key is
  // the unshifted one. A release keeps the key it releases.
  if (event.pressed && event.logical.kind != wsys::LogicalKey::Kind::Named && event.text &&
      typed_text(*event.text)) {
    key = Key::text_key(*event.text);
  }
  if (!key) return std::nullopt;
  return KeyEvent{std::move(*key),
                  (modifiers & wsys::kShift) != 0,
                  (modifiers & wsys::kControl) != 0,
                  (modifiers & wsys::kAlt) != 0,
                  (modifiers & wsys::kLogo) != 0,
                  event.repeat};
}

}  // namespace tarn
