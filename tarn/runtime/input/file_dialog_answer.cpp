/*
 * Moves a dialog request out through the window's open-dialog slot and its result back through the
 * input queue. Taking or failing a request marks the slot as taken, queueing an answer frees it,
 * and delivery looks the id up in the pending list, whose entry leads to the callback. Slot and
 * list are separate, so an answer still finds its callback after the slot is free. The drain runs
 * this whole path in a loop.
 */
#include "tarn/runtime/input/file_dialog_answer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/input/menus_cx.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {
namespace {

// How many answers a drain delivers before it stops trusting the callbacks.
constexpr int kDrainPasses = 64;

// Takes the first queued answer out of the input queue; the other events
// keep their order.
std::optional<input::DialogResult> take_queued_answer(std::vector<QueuedInput>& queue) {
  const auto found = std::ranges::find_if(queue, [](const QueuedInput& q) {
    return std::holds_alternative<input::DialogResult>(q.event);
  });
  if (found == queue.end()) return std::nullopt;
  input::DialogResult answer = std::move(std::get<input::DialogResult>(found->event));
  queue.erase(found);
  return answer;
}

void drop_every_answer(WindowState& window, std::vector<QueuedInput>& queue) {
  std::fprintf(stderr,
               "tarn: file dialog callbacks kept asking for dialogs while their window went away; "
               "dropping %zu\n",
               window.pending_dialogs.size());
  window.open_dialog.reset();
  window.pending_dialogs.clear();
  std::erase_if(queue, [](const QueuedInput& q) {
    return std::holds_alternative<input::DialogResult>(q.event);
  });
}

}  // namespace

// The state moves from requested to taken, so a second call gets nothing while the slot itself
// stays occupied.
std::optional<FileDialogRequest> take_file_dialog_request(WindowState& window) {
  std::optional<FileDialogSlot>& slot = window.open_dialog;
  if (!slot || slot->state != FileDialogSlot::kRequested) return std::nullopt;
  slot->state = FileDialogSlot::kTaken;
  return slot->request;
}

// Taking the request first leaves a dialog that was already handed out alone. The slot is still
// filled after the take, so its id can be read.
void fail_file_dialog_request(WindowState& window, InputRecord& input, std::string message) {
  if (!take_file_dialog_request(window)) return;
  queue_file_dialog_answer(window, input, window.open_dialog->id,
                           FileDialogFailed{std::move(message)});
}

// The id comes by value because callers pass the slot's own id and the reset destroys that slot.
// An answer with another id leaves the open slot as it is.
void queue_file_dialog_answer(WindowState& window, InputRecord& input, std::uint64_t id,
                              FileDialogResult answer) {
  std::optional<FileDialogSlot>& open = window.open_dialog;
  if (open && open->id == id) open.reset();
  queue_input_event(input.input_queue, input::DialogResult{std::move(answer), id});
}

bool deliver_file_dialog_answer(WindowState& window, AppHooks& hooks, std::uint64_t id,
                                FileDialogResult answer) {
  std::vector<PendingDialog>& pending = window.pending_dialogs;
  const auto found = std::ranges::find(pending, id, &PendingDialog::id);
  if (found == pending.end()) return false;
  const std::shared_ptr<QueuedFileDialog> slot = std::move(found->answer);
  // With the entry gone before the callback runs, a second answer with the same id finds nothing
  // and returns false.
  pending.erase(found);
  if (!slot || !slot->on_done) return false;
  // Taken out first, so that the callback runs once even if it asks again.
  StateFn<void(FileDialogResult)> on_done = std::move(slot->on_done);
  on_done(hooks.state_handle(), std::move(answer));
  return true;
}

void drain_file_dialog_requests(const DialogCx& in, AppHooks& hooks) {
  // Each pass first cancels the open dialog, which may be one that the previous pass's callback
  // asked for, then delivers one answer.
  for (int delivered = 0;;) {
    if (const std::optional<FileDialogSlot>& slot = in.window.open_dialog)
      queue_file_dialog_answer(in.window, in.input, slot->id, FileDialogCancelled{});
    std::optional<input::DialogResult> answer = take_queued_answer(in.input.input_queue);
    if (!answer) return;
    // Reached with a 65th answer in hand: it is already out of the queue and is dropped with the
    // rest.
    if (delivered == kDrainPasses) {
      drop_every_answer(in.window, in.input.input_queue);
      return;
    }
    deliver_file_dialog_answer(in.window, hooks, answer->id, std::move(answer->answer));
    in.commit.dirty = 1;
    ++delivered;
  }
}

}  // namespace tarn
