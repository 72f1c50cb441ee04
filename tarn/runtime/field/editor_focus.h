#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"

namespace tarn {

// What a binding keeps of its editor besides the text.
struct EditorSnapshot {
  EditSelection selection;
  std::vector<std::uint32_t> marks;
  std::optional<Composition> composition;
  bool secure = false;
  SecureMask mask = SecureMask::PerCharacter;
  bool focused = false;
};

// A text field's link to its editor.
struct TextFieldBinding {
  static constexpr std::uint8_t kKeepMask = 2;

  // None while the field has no editor.
  std::function<EditBuffer*()> editor;
  bool secure = false;
  std::uint8_t mask = kKeepMask;  // a SecureMask, or kKeepMask
  bool single_line = false;
  bool focused = false;
  std::string text;  // a copy of the editor's text
  std::optional<EditorSnapshot> snapshot;

  TextFieldBinding() = default;
  TextFieldBinding(const TextFieldBinding&) = delete;
  TextFieldBinding& operator=(const TextFieldBinding&) = delete;
  // A secure binding's copy of the text is wiped before its memory goes.
  ~TextFieldBinding();
};

// Brings the editor in line with the binding and focus; true when anything
// of the editor changed.
bool sync_editor_focus(TextFieldBinding& binding, bool focused);

}  // namespace tarn
