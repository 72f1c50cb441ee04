#pragma once

// A window's side of the clipboard: its handlers' requests become jobs for
// the clipboard thread, and the thread's replies come back as paste and
// clipboard-read input.

#include <atomic>
#include <memory>

#include "base/channel.h"
#include "tarn/clipboard/clipboard_job.h"

namespace tarn {

class Runtime;

struct ClipboardClient {
  base::Sender<PasteReply> reply_sender;
  base::Receiver<PasteReply> replies;
  SharedWake wake;
  std::shared_ptr<std::atomic<bool>> woken;
};

// `wake` wakes the event loop for this window; any thread may call it.
[[nodiscard]] ClipboardClient new_clipboard_client(std::function<void()> wake);

// Hands the runtime's clipboard requests on, in the fixed order clear,
// write, reads; a clear never starts the clipboard thread.
void service_window_requests(ClipboardClient& client, Runtime& runtime);
// Queues one input event per reply that has arrived; true when any did or
// the thread woke the window.
bool drain_paste_replies(ClipboardClient& client, Runtime& runtime);
// The paste shortcut: a read for the focused editor; false without one.
bool paste_to_focused(ClipboardClient& client, Runtime& runtime);

}  // namespace tarn
