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
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;
  std::optional<Composition> composition;
  bool secure = false;
  bool revealed = false;
  bool focused = false;
};

// A text field's link to its editor.
struct TextFieldBinding {
  // None while the field has no editor.
  std::function<EditBuffer*()> editor;
  bool secure = false;
  std::optional<bool> revealed;  // none: the field states no reveal option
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
