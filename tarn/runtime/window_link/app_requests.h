#pragma once

// Requests other threads and services queue for the application: one-shot
// functions the main thread runs later with the application state inside
// a handler bracket. Beside them, the window's link record carries the
// pending flag the application's wake function sets and the event loop's
// waker.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"

namespace tarn {

// A mutex around a value. A holder that leaves by a fault leaves the
// value in an unknown state: the lock is then broken, and the next taker
// stops the program.
template <class T>
class FaultLock {
 public:
  explicit FaultLock(std::string_view name, T value = T{})
      : name_(name), value_(std::move(value)) {}

  template <class F>
  decltype(auto) with(F&& work) {
    const std::lock_guard guard(mutex_);
    if (broken_) base::fatal(std::string(name_) + ": a fault broke the lock");
    const FaultMark mark{broken_, std::uncaught_exceptions()};
    return std::forward<F>(work)(value_);
  }

 private:
  struct FaultMark {
    bool& broken;
    int faults;
    ~FaultMark() {
      if (std::uncaught_exceptions() > faults) broken = true;
    }
  };

  std::string_view name_;
  std::mutex mutex_;
  bool broken_ = false;
  T value_;
};

using WindowWaker = std::shared_ptr<const std::function<void()>>;

// One per application, shared by the wake function and the requests
// record.
class WindowLink {
 public:
  // Takes the block and leaves an empty one.
  [[nodiscard]] WindowRequestBlock take_window_requests();
  // The application's wake function: a frame is due. Any thread.
  void flag_and_wake();
  // Calls the registered waker, outside the lock; none registered, nothing
  // happens. Any thread.
  void wake();
  // Replaces the waker, then wakes once through the new one.
  void register_waker(WindowWaker waker);

 private:
  FaultLock<WindowRequestBlock> block_{"window requests"};
  FaultLock<WindowWaker> waker_{"window waker"};
};

// Runs with the application state and a fresh handler context; answers
// whether its handler bracket asks for a redraw.
using AppRequest = std::move_only_function<bool(StatesView, HandlerCx&)>;

class AppRequests {
 public:
  AppRequests() : link_(std::make_shared<WindowLink>()) {}

  // Appends at the end; the loop is not woken. Any thread.
  void push(AppRequest request);
  // The whole list, oldest first, leaving it empty.
  [[nodiscard]] std::vector<AppRequest> take_all();
  [[nodiscard]] bool has_requests();

  [[nodiscard]] const std::shared_ptr<WindowLink>& link() const { return link_; }

 private:
  std::shared_ptr<WindowLink> link_;
  FaultLock<std::vector<AppRequest>> list_{"application requests"};
};

using TextCallback = std::function<void(StatesView, std::string_view, HandlerCx&)>;

// A handler other threads hand texts to: each text becomes a request that
// calls `callback` with it, and the loop is woken.
[[nodiscard]] std::function<void(std::string)> post_text(std::shared_ptr<AppRequests> requests,
                                                         TextCallback callback);

}  // namespace tarn
