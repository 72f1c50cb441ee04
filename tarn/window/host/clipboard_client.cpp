/*
 * Carries clipboard requests from a window's runtime to the clipboard worker and brings the
 * replies back as input events. service_window_requests empties the runtime's requests into jobs;
 * a read job carries the client's sender and wake, so its reply lands in the client's channel
 * until drain_paste_replies turns it into an event. A runtime with a memory clipboard is served
 * without the worker, though its paste shortcut still answers through the same channel.
 */
#include "tarn/window/host/clipboard_client.h"

#include "tarn/clipboard/memory_clipboard.h"
#include "tarn/clipboard/worker.h"
#include "tarn/runtime/frame/memory_requests.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

void send_read(ClipboardClient& client, PasteRequest request) {
  (void)send_clipboard_job(
      clipboard_worker(),
      clipboard::job::Read{client.reply_sender, std::move(request), client.wake});
}

// The request comes back inside the reply and picks the event, so nothing about pending reads has
// to be kept here.
InputEvent reply_event(PasteReply reply) {
  if (const auto* by_id = std::get_if<paste_request::ById>(&reply.request))
    return input::ClipboardRead{std::move(reply.content), by_id->id};
  // The key was taken when the paste was asked for, so a focus change in between does not alter
  // it. std::get throws for any other alternative: a new kind of request needs its own branch
  // above.
  auto& editor = std::get<paste_request::ForEditor>(reply.request);
  return input::Paste{std::move(reply.content), std::move(editor.key), editor.mode};
}

}  // namespace

ClipboardClient new_clipboard_client(std::function<void()> wake) {
  auto [sender, receiver] = base::channel<PasteReply>();
  return ClipboardClient{std::move(sender), std::move(receiver),
                         std::make_shared<const std::function<void()>>(std::move(wake)),
                         std::make_shared<std::atomic<bool>>(false)};
}

void service_window_requests(ClipboardClient& client, Runtime& runtime) {
  if (runtime.memory_clipboard) {
    service_memory_requests(runtime);
    return;
  }
  ClipboardRequests& requests = runtime.clipboard;
  // The exchange stands first so that the request is used up even when no worker runs. Left set,
  // it would clear a later copy once a write had started the worker.
  if (std::exchange(runtime.window.clipboard_clear, false) && clipboard_worker_started())
    (void)send_clipboard_job(clipboard_worker(), clipboard::job::ClearIfOurs{});
  if (std::optional<ClipboardContent> write = std::exchange(requests.pending_write, std::nullopt)) {
    // The writer's later withdrawal goes to the worker as a clear naming
    // this copy.
    if (write->outcome) {
      // The route is attached before the write is moved into its job below. It gets only a weak
      // pointer, which does not keep the reply slot alive.
      attach_outcome_route(*write->outcome, [](std::weak_ptr<ReplySlot> outcome) {
        (void)send_clipboard_job(clipboard_worker(),
                                 clipboard::job::ClearIfOurs{std::move(outcome)});
      });
    }
    (void)send_clipboard_job(
        clipboard_worker(),
        clipboard::job::Write{std::move(*write), WakeWords{client.woken, client.wake}});
  }
  for (const std::uint64_t id : std::exchange(requests.read_queue, {}))
    send_read(client, paste_request::ById{id});
}

bool drain_paste_replies(ClipboardClient& client, Runtime& runtime) {
  // The flag is cleared before the channel is emptied: a wake that comes during the loop stays set
  // for the next call. The flag alone gives true, with no event queued.
  bool any = client.woken->exchange(false);
  while (std::optional<PasteReply> reply = client.replies.try_recv()) {
    any = true;
    queue_input_event(runtime.input.input_queue, reply_event(std::move(*reply)));
  }
  return any;
}

bool paste_to_focused(ClipboardClient& client, Runtime& runtime) {
  const std::optional<FocusedEditor> editor =
      focused_editor(runtime.tree, runtime.focus_state.focus);
  if (!editor) return false;
  paste_request::ForEditor request{editor->key, editor->mode};
  if (!runtime.memory_clipboard) {
    send_read(client, std::move(request));
    return true;
  }
  // The memory clipboard answers at once, through the window's own channel,
  // so that the paste arrives as every other does.
  if (std::optional<PasteReply> reply = memory_read(*runtime.memory_clipboard, std::move(request)))
    if (client.reply_sender.send(std::move(*reply)) && *client.wake) (*client.wake)();
  // True says that an editor had the focus, even when memory_read gave no reply.
  return true;
}

}  // namespace tarn
