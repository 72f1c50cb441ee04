/*
 * Pushes a binding's options and the focus into its editor, then copies the editor's text and
 * state back. The copying comes last so that the snapshot shows the editor after these changes.
 */
#include "tarn/runtime/field/editor_focus.h"

#include "tarn-edit/secret.h"

namespace tarn {

TextFieldBinding::~TextFieldBinding() {
  if (secure) wipe_secret_buffer(text);
}

bool sync_editor_focus(TextFieldBinding& binding, bool focused) {
  EditBuffer* editor = binding.editor ? binding.editor() : nullptr;
  // Without an editor only the focus is noted; the text and snapshot keep their last contents.
  if (!editor) {
    binding.focused = focused;
    return false;
  }
  bool changed = false;
  editor->line_mode = binding.single_line ? LineMode::SingleLine : LineMode::MultiLine;
  // Secure mode is only ever switched on here; a binding that is not secure leaves a secure editor
  // as it is.
  if (binding.secure && !editor->secure) {
    editor->set_secure(true);
    changed = true;
  }
  if (binding.revealed && *binding.revealed != editor->revealed) {
    editor->revealed = *binding.revealed;
    changed = true;
  }
  if (focused != editor->focused) {
    editor->focused = focused;
    // Losing focus drops an unfinished composition, and the history is sealed on gaining focus as
    // well as on losing it.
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
  binding.text = editor->text.view();
  binding.snapshot = EditorSnapshot{editor->anchor, editor->head,     editor->composition,
                                    editor->secure, editor->revealed, editor->focused};
  binding.focused = focused;
  return changed;
}

}  // namespace tarn
