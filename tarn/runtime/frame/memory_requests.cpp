/*
 * Carries out the clipboard requests gathered on the runtime against its in-memory clipboard, if
 * it has one: first a clear, then a write, then the reads, whose answers go back as input events.
 */
#include "tarn/runtime/frame/memory_requests.h"

#include "tarn/clipboard/memory_clipboard.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void service_memory_requests(Runtime& runtime) {
  if (!runtime.memory_clipboard) return;
  MemoryClipboard& memory = *runtime.memory_clipboard;
  ClipboardRequests& requests = runtime.clipboard;
  // Taking the flag resets it, so one request clears once. Running before the write keeps it from
  // removing content written in this same call.
  if (std::exchange(runtime.window.clipboard_clear, false))
    memory_clipboard_job(memory, clipboard::job::ClearIfOurs{});
  if (std::optional<ClipboardContent> write = std::exchange(requests.pending_write, std::nullopt)) {
    // The route holds the memory clipboard weakly: a withdrawal after the
    // runtime let it go has nothing left to clear.
    if (write->outcome) {
      // Attached before the write below moves the content away.
      attach_outcome_route(
          *write->outcome, [weak = std::weak_ptr<MemoryClipboard>(runtime.memory_clipboard)](
                               std::weak_ptr<ReplySlot> outcome) {
            if (const std::shared_ptr<MemoryClipboard> held = weak.lock())
              memory_clipboard_job(*held, clipboard::job::ClearIfOurs{std::move(outcome)});
          });
    }
    memory_clipboard_job(memory, clipboard::job::Write{std::move(*write), std::nullopt});
  }
  for (const std::uint64_t id : std::exchange(requests.read_queue, {})) {
    std::optional<PasteReply> reply = memory_read(memory, paste_request::ById{id});
    // A read without a reply queues no event, and its id has already left the queue.
    if (!reply) continue;
    queue_input_event(runtime.input.input_queue,
                      input::ClipboardRead{std::move(reply->content), id});
  }
}

}  // namespace tarn
