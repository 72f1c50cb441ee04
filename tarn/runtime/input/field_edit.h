#pragma once

// How keys and text reach the application's buffer of the focused text
// field: each change runs once, inside `key_edit`, which then tells the
// field's change and submit handlers.

#include <functional>
#include <optional>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/key_press.h"
#include "tarn-text/measure.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/states/clipboard_content.h"
#include "tarn/states/key.h"

namespace tarn {

class AppHooks;
struct FocusRecord;
struct FocusCx;
struct RetainedTree;
struct HandlerCx;

// One change of the focused field's buffer. Its work sits in a slot that
// the first run empties; a second run is a broken invariant.
class FocusedEdit {
 public:
  explicit FocusedEdit(std::move_only_function<EditOutcome(EditBuffer&)> work)
      : work_(std::move(work)) {}
  EditOutcome run(EditBuffer& buffer);

 private:
  std::optional<std::move_only_function<EditOutcome(EditBuffer&)>> work_;
};

// The edits the runtime runs on a field; a key moves the caret by the
// field's laid-out text when it has one. A key's edit holds the press and
// the text by reference, small enough to need no heap block: it runs
// while the caller holds both.
[[nodiscard]] FocusedEdit apply_key_edit(const KeyPress& key, const MeasuredText* laid_out);
[[nodiscard]] FocusedEdit insert_text_edit(std::string_view text);
// Selects the whole text, then inserts `text` over it.
[[nodiscard]] FocusedEdit replace_all_edit(std::string_view text);
// Both ends in displayed offsets, as pointers and accessibility see them.
[[nodiscard]] FocusedEdit set_selection_edit(std::uint64_t anchor, std::uint64_t head);
[[nodiscard]] FocusedEdit commit_composition_edit();
// An input method's event for the focused field, as the window reports it.
[[nodiscard]] FocusedEdit ime_edit(ImeEvent event);
// Pasted content: a rich field takes its HTML, any field its text.
[[nodiscard]] FocusedEdit paste_edit(const PasteContent& content, PasteMode mode);

// The focused element with an editor: its key and the formats it takes.
struct FocusedEditor {
  std::optional<std::string> key;
  PasteMode mode = PasteMode::Plain;
};
[[nodiscard]] std::optional<FocusedEditor> focused_editor(const RetainedTree& tree,
                                                          const FocusRecord& focus);

// Runs `edit` on the buffer of the focused text field, after copying the
// field's options into it; calls the change handler when the text
// changed, and acts on the outcome (clipboard, submit, leaving the field);
// a field without a submit handler of its own submits by pressing the
// window's default button.
// `repeat`: the key is a held key's auto-repeat, which neither submits nor
// leaves. False when no text field with a buffer holds focus.
bool key_edit(const FocusCx& in, AppHooks& hooks, FocusedEdit edit, bool repeat, HandlerCx& cx);

// The key as the focused field receives it, whose options and selection
// `buffer` holds; none for keys the runtime keeps (page keys, function
// keys, Alt+Space, shortcuts the field does not take, Tab outside the
// field's lists and code blocks).
[[nodiscard]] std::optional<KeyPress> field_key_press(const KeyEvent& key,
                                                      const EditBuffer& buffer);

// The last step of key routing before the runtime's own keys: an edit
// key goes to the focused text field. True when the field took it.
bool focused_field_key(const FocusCx& in, AppHooks& hooks, const KeyEvent& key, bool repeat,
                       HandlerCx& cx);

}  // namespace tarn
