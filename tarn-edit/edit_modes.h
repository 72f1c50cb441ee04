#pragma once

// What a buffer's options and spans mean to the editing commands.

#include "tarn-edit/edit_buffer.h"

namespace tarn {

// Secure and not revealed: the field shows bullets or the fixed mask.
[[nodiscard]] inline bool hidden_text(const EditBuffer& b) {
  return b.secure && !b.revealed;
}

// Hidden multi-line text shows the fixed mask; its caret lives at the end.
[[nodiscard]] inline bool masked_field(const EditBuffer& b) {
  return hidden_text(b) && b.line_mode == LineMode::MultiLine;
}

// Pills are atomic: no caret or selection end rests inside one.
[[nodiscard]] inline bool is_pill(const EditSpan& s) {
  return s.kind == StyleKind::Pill;
}

// What a command keeps before it changes the buffer: nothing in a secure
// buffer, nor while an edit group holds the snapshot.
[[nodiscard]] inline std::optional<EditSnapshot> command_snapshot(const EditBuffer& b) {
  if (b.secure || !std::holds_alternative<GroupIdle>(b.group_start)) return std::nullopt;
  return b.snapshot();
}

}  // namespace tarn
