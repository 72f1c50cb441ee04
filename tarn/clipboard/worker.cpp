/*
 * Runs the system clipboard on a thread of its own, started on first use and fed through a
 * channel. A sender queues a job and then signals the waker; the thread sleeps in poll on the
 * waker and the display connection, then serves display events, runs the ownership tick and
 * empties the queue, in that order. The clipboard state lives on that thread's stack, so callers
 * share only the channel, the waker and the running handle. Shutdown waits a bounded time for the
 * last clear or hand-over.
 */
#include "tarn/clipboard/worker.h"

#include <poll.h>

#include <atomic>
#include <cstring>

#include "base/fatal.h"
#include "base/thread_name.h"
#include "tarn/clipboard/native.h"
#include "tarn/clipboard/ownership.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// Lets shutdown ask for a worker without starting one, which clipboard_worker() would do.
std::atomic<bool> g_started{false};

// The clipboard manager gets a kept copy within the shutdown's wait.
constexpr std::chrono::milliseconds kManagerLimit{200};

// When the loop must wake without a job.
std::optional<Clock::time_point> loop_deadline(const ClipboardOwnership& record,
                                               const NativeClipboard& native,
                                               Clock::time_point now) {
  std::optional<Clock::time_point> deadline;
  if (record.state != OwnershipState::Idle) {
    deadline = now + kClipboardTick;
    // With 100 ms left until the copy's deadline the loop waits 100 ms, not the full 250 ms tick.
    if (record.tick_deadline && *record.tick_deadline < *deadline) deadline = record.tick_deadline;
  }
  if (native.x) {
    if (const auto transfer = native.x->next_deadline();
        transfer && (!deadline || *transfer < *deadline))
      deadline = transfer;
  }
  return deadline;
}

void wait(const os::Waker& waker, const NativeClipboard& native,
          std::optional<Clock::time_point> deadline) {
  pollfd fds[2] = {{waker.fd(), POLLIN, 0}, {native.x ? native.x->fd() : -1, POLLIN, 0}};
  int timeout = -1;
  if (deadline) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning at 0. A deadline already past
    // gives 0; none leaves -1, which waits without limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
  }
  (void)::poll(fds, native.x ? 2 : 1, timeout);
}

// X11 contents vanish with their owner: a copy still held at the end, not
// meant to be cleared, goes to the clipboard manager when one runs.
void hand_to_manager(NativeClipboard& native) {
  // A copy with a clearing time is kept back, as a manager could hold it beyond that time.
  if (!native.x || !native.offered || native.offered->clear_after) return;
  (void)native.x->save_to_manager(kManagerLimit);
}

}  // namespace

std::unique_ptr<ClipboardWorker> start_clipboard_worker() {
  auto [jobs, job_receiver] = base::channel<clipboard::ClipboardJob>();
  auto [done, done_receiver] = base::channel<bool>();
  auto worker = std::make_unique<ClipboardWorker>(std::move(jobs));
  worker->waker = std::make_shared<const os::Waker>();
  try {
    std::thread thread([receiver = std::move(job_receiver), waker = worker->waker,
                        done = std::move(done)]() mutable {
      base::set_thread_name("tarn-clipboard");
      run_clipboard_worker(std::move(receiver), std::move(waker));
      // Sent only after the run has returned, so whoever receives it can join at once.
      done.send(true);
    });
    worker->running = ClipboardWorker::Running{std::move(thread), std::move(done_receiver)};
  } catch (const std::system_error& e) {
    base::fatal(std::string("clipboard worker: ") + e.what());
  }
  return worker;
}

ClipboardWorker& clipboard_worker() {
  static const std::unique_ptr<ClipboardWorker> worker = [] {
    std::unique_ptr<ClipboardWorker> w = start_clipboard_worker();
    g_started = true;
    return w;
  }();
  return *worker;
}

bool clipboard_worker_started() {
  return g_started.load();
}

bool send_clipboard_job(ClipboardWorker& worker, clipboard::ClipboardJob job) {
  // The job is queued before the wake: woken first, the thread could find the queue empty and
  // sleep again with the job unseen.
  if (!worker.jobs.send(std::move(job))) return false;
  worker.waker->wake();
  return true;
}

void shutdown_clipboard_worker() {
  if (!clipboard_worker_started()) return;
  ClipboardWorker& worker = clipboard_worker();
  std::optional<ClipboardWorker::Running> running;
  {
    const std::lock_guard lock(worker.lock);
    // Taking the handle out under the lock lets one caller do the waiting; later ones find none
    // and return.
    running = std::exchange(worker.running, std::nullopt);
  }
  if (!running) return;
  (void)send_clipboard_job(worker, clipboard::job::Shutdown{});
  if (running->done.recv_timeout(kClipboardShutdownWait)) {
    running->thread.join();
  } else {
    // Destroying a std::thread that is neither joined nor detached would end the process.
    running->thread.detach();
  }
}

void run_clipboard_worker(base::Receiver<clipboard::ClipboardJob> jobs,
                          std::shared_ptr<const os::Waker> waker) {
  NativeClipboard native = open_native_clipboard();
  ClipboardOwnership record = new_clipboard_ownership();
  bool handled = false;
  for (;;) {
    wait(*waker, native, loop_deadline(record, native, Clock::now()));
    (void)waker->drain();
    if (native.x) native.x->dispatch();
    // Follows the dispatch, so a loss of the selection just received is noticed in the same pass.
    if (handled) native_ownership_tick(record, native, Clock::now());
    base::RecvError error = base::RecvError::Empty;
    bool stop = false;
    // The waker was drained before this, so a job sent after the queue runs empty signals it again
    // and ends the next wait.
    while (std::optional<clipboard::ClipboardJob> job = jobs.try_recv(error)) {
      if (std::holds_alternative<clipboard::job::Shutdown>(*job)) {
        stop = true;
        // Jobs queued behind the shutdown are not run.
        break;
      }
      if (std::holds_alternative<clipboard::job::ClearIfOurs>(*job) &&
          record.state == OwnershipState::Idle)
        continue;
      handled = true;
      native_clipboard_job(record, native, std::move(*job));
    }
    if (stop || error == base::RecvError::Disconnected) break;
  }
  // A timed copy still tracked is cleared now, however much time it had left.
  if (handled && record.state != OwnershipState::Idle) native_clear_if_ours(record, native);
  hand_to_manager(native);
}

}  // namespace tarn
