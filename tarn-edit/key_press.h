#pragma once

// A key press as a focused text field receives it.

#include <cstdint>
#include <optional>

#include "base/secret.h"
#include "tarn-edit/edit_buffer.h"

namespace tarn {

// The keys a field tells apart; the runtime keeps every other key for
// itself and hands none of them here (`Other` stands for them all).
enum class EditKey : std::uint8_t {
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
  Escape,
  Tab,
  Command,
  Modifier,
  Other,
};

struct KeyPress {
  EditKey key = EditKey::Other;
  base::SecretText text;   // what a `Text` key typed
  char32_t character = 0;  // the character of a `Command` key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // Shortcuts' modifier; Control is the command key here, so the window
  // sets it together with `ctrl`.
  bool command = false;
  bool super = false;
};

// Runs one key press on the buffer of a focused field. Without the field's
// layout the caret moves in text order, by characters, words and lines.
EditOutcome apply_edit(EditBuffer& buffer, const KeyPress& key);
// Breaks the paragraph at the selection; the new one takes the block
// (kind, level), joined to the one before when `joined`.
void split_paragraph(EditBuffer& buffer, BlockKind kind, std::uint8_t level, bool joined);

// The character of a `Command` key; none with Alt or Super, and with
// Shift for every character but z (Shift+Ctrl+Z redoes).
[[nodiscard]] std::optional<char32_t> command_char(const KeyPress& key);

}  // namespace tarn
