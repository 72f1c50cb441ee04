#pragma once

// The clipboard thread, "tarn-clipboard": the only thread that touches the
// system clipboard. Started by the first write or read a window hands on,
// stopped when the event loop ends or the application quits.

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/channel.h"
#include "platform/os/waker.h"
#include "tarn/clipboard/clipboard_job.h"

namespace tarn {

struct ClipboardWorker {
  explicit ClipboardWorker(base::Sender<clipboard::ClipboardJob> sender)
      : jobs(std::move(sender)) {}

  base::Sender<clipboard::ClipboardJob> jobs;
  // Signalled after each job sent: the thread polls it beside its display
  // connection.
  std::shared_ptr<const os::Waker> waker;
  std::mutex lock;
  struct Running {
    std::thread thread;
    base::Receiver<bool> done;
  };
  std::optional<Running> running;
};

// How long shutdown waits for the thread to finish.
inline constexpr std::chrono::milliseconds kClipboardShutdownWait{250};
// While a sensitive copy is tracked the thread wakes at least this often.
inline constexpr std::chrono::milliseconds kClipboardTick{250};

[[nodiscard]] std::unique_ptr<ClipboardWorker> start_clipboard_worker();
// The process's worker, started on first use.
[[nodiscard]] ClipboardWorker& clipboard_worker();
[[nodiscard]] bool clipboard_worker_started();
// False when the thread has ended; the job is released.
bool send_clipboard_job(ClipboardWorker& worker, clipboard::ClipboardJob job);
void shutdown_clipboard_worker();
void run_clipboard_worker(base::Receiver<clipboard::ClipboardJob> jobs,
                          std::shared_ptr<const os::Waker> waker);

}  // namespace tarn
