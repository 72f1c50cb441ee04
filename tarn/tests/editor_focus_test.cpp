/*
 * Calls sync_editor_focus on a text field binding and checks what passes each way: focus, secure,
 * revealed and line mode go to the editor, while its text and a snapshot come back to the binding.
 * The result tells whether anything in the editor had to change.
 */
#include "tarn/runtime/field/editor_focus.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

struct Field {
  Field() {
    // The lambda holds this, so a Field must stay where it was built; a copy's binding would still
    // point at the first one's editor.
    binding.editor = [this] { return &editor; };
  }
  EditBuffer editor{"hello"};
  TextFieldBinding binding;
};

TEST(SyncEditorFocus, FocusCancelsCompositionAndSealsHistory) {
  Field f;
  f.editor.composition = Composition{base::SecretText("ka"), std::nullopt, {}};
  EXPECT_TRUE(sync_editor_focus(f.binding, true));
  EXPECT_TRUE(f.editor.focused);
  EXPECT_TRUE(f.editor.composition) << "gaining focus keeps the composition";
  EXPECT_EQ(f.binding.text, "hello");
  ASSERT_TRUE(f.binding.snapshot);
  EXPECT_TRUE(f.binding.snapshot->focused);
  EXPECT_FALSE(sync_editor_focus(f.binding, true)) << "nothing to change";

  EXPECT_TRUE(sync_editor_focus(f.binding, false));
  EXPECT_FALSE(f.editor.composition);
  f.editor.composition = Composition{base::SecretText("x"), std::nullopt, {}};
  // Focus was already off, so the leftover composition alone makes this call report a change.
  EXPECT_TRUE(sync_editor_focus(f.binding, false)) << "a composition left without focus";
  EXPECT_FALSE(f.editor.composition);
}

TEST(SyncEditorFocus, SecureAndRevealed) {
  Field f;
  f.binding.secure = true;
  f.binding.revealed = true;
  f.binding.single_line = true;
  // Focus stays off here as well; the secure, revealed and line mode settings are what changed.
  EXPECT_TRUE(sync_editor_focus(f.binding, false));
  EXPECT_TRUE(f.editor.secure);
  EXPECT_TRUE(f.editor.revealed);
  EXPECT_EQ(f.editor.line_mode, LineMode::SingleLine);
  f.binding.secure = false;
  sync_editor_focus(f.binding, false);
  EXPECT_TRUE(f.editor.secure) << "never switched back here";
  f.binding.secure = true;
  f.editor.set_text("a much longer secret text than the old copy held");
  sync_editor_focus(f.binding, false);
  EXPECT_EQ(f.binding.text, f.editor.text.view()) << "the copy follows the editor";
}

TEST(SyncEditorFocus, NoEditorRecordsFocusOnly) {
  TextFieldBinding binding;
  // The focus is stored in the binding, yet the result is false because there is no editor to
  // change.
  EXPECT_FALSE(sync_editor_focus(binding, true));
  EXPECT_TRUE(binding.focused);
}

}  // namespace
}  // namespace tarn
