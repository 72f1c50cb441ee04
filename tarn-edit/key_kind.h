#pragma once

#include <cstdint>

namespace tarn {

// What a logical key is. The window reports every kind; a focused field is
// handed the ones it edits with (text, Enter, Backspace, Delete, the caret
// keys, Escape, Tab, command letters and modifiers) and the runtime keeps
// the rest.
enum class KeyKind : std::uint8_t {
  Text,
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  PrintScreen,
  ScrollLock,
  Pause,
  Escape,
  Tab,
  Command,
  Function,
  ContextMenu,
  Modifier,
};

}  // namespace tarn
