#include "tarn-core/first_frame_signal.h"

#include <condition_variable>
#include <mutex>

namespace tarn {
namespace {

struct FirstFrameSignal {
  std::mutex lock;
  std::condition_variable shown_changed;
  bool shown = false;
};

// Never destroyed: a thread may still be waiting on it while the process
// exits, and destroying a condition variable blocks until its waiters
// leave, which would hold exit for the rest of their wait.
FirstFrameSignal& first_frame() {
  static FirstFrameSignal& signal = *new FirstFrameSignal;
  return signal;
}

}  // namespace

void signal_first_frame_shown() {
  FirstFrameSignal& signal = first_frame();
  {
    std::lock_guard guard(signal.lock);
    signal.shown = true;
  }
  signal.shown_changed.notify_all();
}

bool wait_for_first_frame_shown(std::chrono::milliseconds limit) {
  FirstFrameSignal& signal = first_frame();
  std::unique_lock guard(signal.lock);
  return signal.shown_changed.wait_for(guard, limit, [&] { return signal.shown; });
}

}  // namespace tarn
