#pragma once

// Keeps the application's buffers behind the text fields in step with
// focus: run at every focus change.

namespace tarn {

class AppHooks;
struct FocusState;
struct RetainedTree;

// Copies each field's options into its buffer, marks the focused one's
// buffer focused, and closes the open undo step (cancelling a composition
// first) wherever focus arrived or left. True when any buffer changed.
bool sync_text_fields(const RetainedTree& tree, const FocusState& focus_state, AppHooks& hooks);

}  // namespace tarn
