#include "tarn/runtime/input/file_dialog_answer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void queue_file_dialog_answer(Runtime& runtime, std::uint64_t id, FileDialogResult answer) {
  std::optional<FileDialogSlot>& open = runtime.window.open_dialog;
  if (open && open->id == id) open.reset();
  runtime.queue_input_event(input::DialogResult{std::move(answer), id});
}

bool deliver_file_dialog_answer(Runtime& runtime, AppHooks& hooks, std::uint64_t id,
                                FileDialogResult answer) {
  std::vector<PendingDialog>& pending = runtime.window.pending_dialogs;
  const auto found = std::ranges::find(pending, id, &PendingDialog::id);
  if (found == pending.end()) return false;
  const std::shared_ptr<QueuedFileDialog> slot = std::move(found->answer);
  pending.erase(found);
  if (!slot || !slot->on_done) return false;
  // Taken out first, so that the callback runs once even if it asks again.
  StateFn<void(FileDialogResult)> on_done = std::move(slot->on_done);
  on_done(hooks.state_handle(), std::move(answer));
  return true;
}

}  // namespace tarn
