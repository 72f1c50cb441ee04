#include "tarn/runtime/input/file_dialog_answer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// How many answers a drain delivers before it stops trusting the callbacks.
constexpr int kDrainPasses = 64;

// Takes the first queued answer out of the input queue; the other events
// keep their order.
std::optional<input::DialogResult> take_queued_answer(Runtime& runtime) {
  std::vector<QueuedInput>& queue = runtime.input.input_queue;
  const auto found = std::ranges::find_if(queue, [](const QueuedInput& q) {
    return std::holds_alternative<input::DialogResult>(q.event);
  });
  if (found == queue.end()) return std::nullopt;
  input::DialogResult answer = std::move(std::get<input::DialogResult>(found->event));
  queue.erase(found);
  return answer;
}

void drop_every_answer(Runtime& runtime) {
  std::fprintf(stderr,
               "tarn: file dialog callbacks kept asking for dialogs while their window went away; "
               "dropping %zu\n",
               runtime.window.pending_dialogs.size());
  runtime.window.open_dialog.reset();
  runtime.window.pending_dialogs.clear();
  std::erase_if(runtime.input.input_queue, [](const QueuedInput& q) {
    return std::holds_alternative<input::DialogResult>(q.event);
  });
}

}  // namespace

std::optional<FileDialogRequest> take_file_dialog_request(Runtime& runtime) {
  std::optional<FileDialogSlot>& slot = runtime.window.open_dialog;
  if (!slot || slot->state != FileDialogSlot::kRequested) return std::nullopt;
  slot->state = FileDialogSlot::kTaken;
  return slot->request;
}

void fail_file_dialog_request(Runtime& runtime, std::string message) {
  if (!take_file_dialog_request(runtime)) return;
  queue_file_dialog_answer(runtime, runtime.window.open_dialog->id,
                           FileDialogFailed{std::move(message)});
}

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

void drain_file_dialog_requests(Runtime& runtime, AppHooks& hooks) {
  for (int delivered = 0;;) {
    if (const std::optional<FileDialogSlot>& slot = runtime.window.open_dialog)
      queue_file_dialog_answer(runtime, slot->id, FileDialogCancelled{});
    std::optional<input::DialogResult> answer = take_queued_answer(runtime);
    if (!answer) return;
    if (delivered == kDrainPasses) {
      drop_every_answer(runtime);
      return;
    }
    deliver_file_dialog_answer(runtime, hooks, answer->id, std::move(answer->answer));
    runtime.commit.dirty = 1;
    ++delivered;
  }
}

}  // namespace tarn
