#pragma once

// A D-Bus peer a test plays: its own connection on its own thread, set up
// by the test's function, and able to restart, stall or vanish as real
// services do.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/os/bus.h"
#include "platform/os/waker.h"

namespace testing {

class FakePeer {
 public:
  // Connects, names itself and registers what `setup` returns. Runs on
  // the peer's thread, again on every restart.
  using Setup = std::function<base::Result<std::vector<os::bus::Slot>>(os::bus::Connection&)>;

  FakePeer(std::string address, Setup setup);
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;
  ~FakePeer();

  // Whether the last (re)start succeeded.
  [[nodiscard]] bool up() const { return up_; }
  // Stops reading the bus: calls to the peer go unanswered.
  void stall();
  // Drops the connection; the peer's names go with it.
  void vanish();
  // Connects again and runs the setup once more.
  void restart();
  // Runs `task` on the peer's thread with its connection, waiting at most
  // 5 s; false when the peer is gone.
  bool run(std::function<void(os::bus::Connection&)> task);

 private:
  void thread_main();
  void connect();

  std::string address_;
  Setup setup_;
  os::Waker waker_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<bool> up_ = false;
  std::atomic<bool> stalled_ = false;
  std::atomic<bool> stop_ = false;
  std::optional<os::bus::Connection> connection_;
  std::vector<os::bus::Slot> slots_;
  std::thread thread_;
};

}  // namespace testing
