#pragma once

// A key press as a focused text field receives it.

#include <cstdint>
#include <optional>

#include "base/secret.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/key_kind.h"

namespace tarn {

struct TextRef;

struct KeyPress {
  // A modifier key edits nothing, which a press keeps until it is set.
  KeyKind key = KeyKind::Modifier;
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

// Runs one key press on the buffer of a focused field. The caret moves by
// the field's laid-out display text when it is given and still shows the
// buffer; otherwise in text order, by characters, words and lines.
EditOutcome apply_edit(EditBuffer& buffer, const KeyPress& key,
                       const TextRef* field_layout = nullptr);
// Breaks the paragraph at the selection; the new one takes the block
// (kind, level), joined to the one before when `joined`.
void split_paragraph(EditBuffer& buffer, BlockKind kind, std::uint8_t level, bool joined);
// Whether the caret at the end of a quote or code block that ends the text
// can leave it into a new plain paragraph, and that step.
[[nodiscard]] bool can_append_paragraph(const EditBuffer& buffer);
void append_paragraph(EditBuffer& buffer);
// The inline style a formatting shortcut of a rich field toggles.
[[nodiscard]] std::optional<StyleKind> style_for_shortcut(const EditBuffer& buffer,
                                                          const KeyPress& key);

// The character of a `Command` key; none with Alt or Super, and with
// Shift for every character but z (Shift+Ctrl+Z redoes).
[[nodiscard]] std::optional<char32_t> command_char(const KeyPress& key);

}  // namespace tarn
