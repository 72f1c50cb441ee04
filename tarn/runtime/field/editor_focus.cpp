#include "tarn/runtime/field/editor_focus.h"

#include "tarn-edit/secret.h"

namespace tarn {

TextFieldBinding::~TextFieldBinding() {
  if (secure) wipe_secret_buffer(text);
}

bool sync_editor_focus(TextFieldBinding& binding, bool focused) {
  EditBuffer* editor = binding.editor ? binding.editor() : nullptr;
  if (!editor) {
    binding.focused = focused;
    return false;
  }
  bool changed = false;
  editor->line_mode = binding.single_line ? EditLineMode::Single : EditLineMode::Multi;
  if (binding.secure && !editor->secure) {
    editor->secure = true;
    changed = true;
  }
  if (binding.mask != TextFieldBinding::kKeepMask &&
      static_cast<SecureMask>(binding.mask) != editor->mask) {
    editor->mask = static_cast<SecureMask>(binding.mask);
    changed = true;
  }
  if (focused != editor->focused) {
    editor->focused = focused;
    if (!focused) editor->cancel_composition();
    editor->seal_history();
    changed = true;
  } else if (!focused && editor->composition) {
    editor->cancel_composition();
    editor->seal_history();
    changed = true;
  }
  // The old copy of a secret must not stay behind in freed memory.
  if (binding.secure) wipe_secret_buffer(binding.text);
  binding.text = editor->text;
  binding.snapshot = EditorSnapshot{editor->selection, editor->marks, editor->composition,
                                    editor->secure,    editor->mask,  editor->focused};
  binding.focused = focused;
  return changed;
}

}  // namespace tarn
