/*
 * Runs one bus connection on a thread of its own, which does all the work on connection_ and
 * slots_. Other threads queue closures under mutex_, wake the loop and wait on a future; stall()
 * just sets a flag. The loop takes bus traffic and queued closures in turn, so a bus handler and a
 * task do not overlap.
 */
#include "testing/fake_peer.h"

#include <poll.h>

#include <future>

#include "base/thread_name.h"

namespace testing {
namespace {

constexpr auto kTaskLimit = std::chrono::seconds(5);

}  // namespace

FakePeer::FakePeer(std::string address, Setup setup)
    : address_(std::move(address)), setup_(std::move(setup)) {
  thread_ = std::thread([this] { thread_main(); });
  // The queue is first served after connect(), so this empty task holds the constructor until the
  // first setup has ended or the limit has passed.
  run([](os::bus::Connection&) {});
}

FakePeer::~FakePeer() {
  stop_ = true;
  waker_.wake();
  thread_.join();
}

void FakePeer::connect() {
  slots_.clear();
  connection_.reset();
  up_ = false;
  auto opened = os::bus::Connection::open_address(address_);
  if (!opened) return;
  connection_ = std::move(*opened);
  auto slots = setup_(*connection_);
  if (!slots) {
    connection_.reset();
    return;
  }
  slots_ = std::move(*slots);
  up_ = true;
}

void FakePeer::thread_main() {
  base::set_thread_name("test-bus-peer");
  connect();
  const int waker = waker_.fd();
  while (!stop_) {
    if (connection_ && !stalled_) {
      os::bus::wait(*connection_, std::span<const int>(&waker, 1), std::chrono::milliseconds(100));
      // Checked again because stall() may have been called during the wait.
      if (!stalled_) (void)connection_->dispatch();
    } else {
      pollfd p{waker_.fd(), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
    // Drained before the queue is taken: a task queued after this point ends the next wait at once
    // instead of sitting out its 100 ms.
    waker_.drain();
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks)
      task();
  }
  slots_.clear();
  connection_.reset();
}

bool FakePeer::run(std::function<void(os::bus::Connection&)> task) {
  // Shared because std::function needs a copyable closure, and because the task may finish after
  // its caller has timed out.
  auto done = std::make_shared<std::promise<bool>>();
  auto result = done->get_future();
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back([this, task = std::move(task), done] {
      if (!connection_) {
        done->set_value(false);
        return;
      }
      task(*connection_);
      (void)connection_->flush();
      done->set_value(true);
    });
  }
  waker_.wake();
  if (result.wait_for(kTaskLimit) != std::future_status::ready) return false;
  return result.get();
}

void FakePeer::stall() {
  // The connection stays open, so the peer keeps its names, and queued tasks still run.
  stalled_ = true;
}

void FakePeer::vanish() {
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back([this, done] {
      slots_.clear();
      connection_.reset();
      up_ = false;
      done->set_value();
    });
  }
  waker_.wake();
  result.wait_for(kTaskLimit);
}

void FakePeer::restart() {
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  {
    std::lock_guard lock(mutex_);
    // Queued directly, as run() would skip the task once vanish() has dropped the connection.
    tasks_.push_back([this, done] {
      stalled_ = false;
      connect();
      done->set_value();
    });
  }
  waker_.wake();
  result.wait_for(kTaskLimit);
}

}  // namespace testing
