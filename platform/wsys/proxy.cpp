#include "platform/wsys/proxy.h"

namespace wsys {

UserQueue::UserQueue(std::function<void()> signal) : signal_(std::move(signal)) {}

bool UserQueue::send(std::unique_ptr<UserEvent> event) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    events_.push_back(std::move(event));
    wake = !signalled_;
    signalled_ = true;
  }
  // Outside the lock: the loop may take the events before the signal
  // arrives, and then finds the queue empty, which is harmless.
  if (wake) signal_();
  return true;
}

std::vector<std::unique_ptr<UserEvent>> UserQueue::take_all() {
  std::deque<std::unique_ptr<UserEvent>> taken;
  {
    const std::lock_guard lock(mutex_);
    taken.swap(events_);
    signalled_ = false;
  }
  std::vector<std::unique_ptr<UserEvent>> events;
  events.reserve(taken.size());
  for (auto& event : taken)
    events.push_back(std::move(event));
  return events;
}

bool UserQueue::empty() const {
  const std::lock_guard lock(mutex_);
  return events_.empty();
}

void UserQueue::close() {
  std::deque<std::unique_ptr<UserEvent>> dropped;
  const std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(events_);
}

}  // namespace wsys
