/*
 * Holds launch URLs in one process-wide record behind a mutex until a handler is registered.
 * Registering takes the queue and switches the state to delivering, after which pushes go straight
 * to a handler; closing without a handler drops the queue and later pushes. Handlers are called
 * outside the mutex.
 */
#include "tarn/runtime/open_url/incoming.h"

#include <memory>
#include <mutex>
#include <utility>

#include "platform/os/url_scheme.h"

namespace tarn {
namespace {

struct Handler {
  std::uint64_t id = 0;
  std::shared_ptr<IncomingHandler> call;
};

struct IncomingLaunches {
  std::mutex mutex;
  IncomingState state = IncomingState::QueueingBeforeStart;
  std::vector<std::string> queued;
  std::vector<Handler> handlers;
  std::uint64_t next_id = 0;
};

IncomingLaunches& incoming() {
  static IncomingLaunches launches;
  return launches;
}

bool queueing(IncomingState state) {
  return state == IncomingState::QueueingBeforeStart || state == IncomingState::Queueing;
}

}  // namespace

void incoming_start(const std::vector<std::string>& args) {
  IncomingLaunches& in = incoming();
  {
    std::lock_guard lock(in.mutex);
    // If a handler was registered or the queue closed before this call, that state stays.
    if (in.state == IncomingState::QueueingBeforeStart) in.state = IncomingState::Queueing;
  }
  std::vector<std::string> own;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (os::has_url_scheme(args[i])) own.push_back(args[i]);
  if (own.empty()) return;
  std::lock_guard lock(in.mutex);
  // The mutex was free while the arguments were read, so the state is checked again.
  if (!queueing(in.state)) return;
  // Own URLs a and b with c already queued give a, b, c.
  own.insert(own.end(), std::make_move_iterator(in.queued.begin()),
             std::make_move_iterator(in.queued.end()));
  in.queued = std::move(own);
}

std::uint64_t incoming_register_handler(IncomingHandler handler) {
  IncomingLaunches& in = incoming();
  auto shared = std::make_shared<IncomingHandler>(std::move(handler));
  std::vector<std::string> taken;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(in.mutex);
    id = in.next_id++;
    if (queueing(in.state)) taken = std::exchange(in.queued, {});
    // The first handler, or one registered after a close, starts a new list; one that joins while
    // delivering goes behind the others.
    if (in.state != IncomingState::Delivering) in.handlers.clear();
    in.handlers.push_back(Handler{id, shared});
    in.state = IncomingState::Delivering;
  }
  // The mutex is not recursive, so these calls run after it is released; a handler that pushes
  // would otherwise lock it twice.
  for (std::string& url : taken)
    (*shared)(std::move(url));
  return id;
}

void incoming_close_unclaimed() {
  IncomingLaunches& in = incoming();
  std::lock_guard lock(in.mutex);
  if (in.state == IncomingState::Delivering && !in.handlers.empty()) return;
  in.state = IncomingState::Closed;
  in.queued.clear();
}

void incoming_push(std::string url) {
  IncomingLaunches& in = incoming();
  std::shared_ptr<IncomingHandler> first;
  {
    std::lock_guard lock(in.mutex);
    if (queueing(in.state)) {
      in.queued.push_back(std::move(url));
      return;
    }
    if (in.state != IncomingState::Delivering || in.handlers.empty()) return;
    // The shared pointer keeps the handler alive after the mutex is released.
    first = in.handlers.front().call;
  }
  // Called without the lock, so that a handler may push or register.
  (*first)(std::move(url));
}

IncomingState incoming_state() {
  IncomingLaunches& in = incoming();
  std::lock_guard lock(in.mutex);
  return in.state;
}

}  // namespace tarn
