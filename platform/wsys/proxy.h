#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wsys/events.h"

namespace wsys {

// The queue behind every proxy of one loop. Events keep the order they
// were sent in; the loop is signalled once until it takes them.
class UserQueue {
 public:
  // `signal` wakes the loop; it may run on any thread.
  explicit UserQueue(std::function<void()> signal);

  // False once the loop has ended: the event is then dropped.
  bool send(std::unique_ptr<UserEvent> event);
  // Loop side: every event sent so far, in order.
  std::vector<std::unique_ptr<UserEvent>> take_all();
  [[nodiscard]] bool empty() const;
  // Loop side: no event is accepted any more; the queued ones are dropped.
  void close();

 private:
  std::function<void()> signal_;
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<UserEvent>> events_;
  bool signalled_ = false;
  bool closed_ = false;
};

// Posts user events into a loop from any thread and wakes it. Copies post
// into the same loop.
class Proxy {
 public:
  explicit Proxy(std::shared_ptr<UserQueue> queue) : queue_(std::move(queue)) {}

  // False when the loop has ended; the event is dropped.
  bool send(std::unique_ptr<UserEvent> event) const { return queue_->send(std::move(event)); }

 private:
  std::shared_ptr<UserQueue> queue_;
};

}  // namespace wsys
