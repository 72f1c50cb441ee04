/*
 * Carries work from any thread to the main loop: a caller stores a request or sets the pending
 * flag under a lock, then wakes the loop, which takes everything at once.
 */
#include "tarn/runtime/window_link/app_requests.h"

namespace tarn {

WindowRequestBlock WindowLink::take_window_requests() {
  return block_.with([](WindowRequestBlock& block) { return std::exchange(block, {}); });
}

void WindowLink::flag_and_wake() {
  // The flag is set before the wake, so a loop that wakes at once already finds it.
  block_.with([](WindowRequestBlock& block) { block.pending = true; });
  wake();
}

void WindowLink::wake() {
  // The waker may queue requests or wake again: it runs unlocked, on a
  // reference of its own.
  const WindowWaker waker = waker_.with([](const WindowWaker& held) { return held; });
  if (waker && *waker) (*waker)();
}

void WindowLink::register_waker(WindowWaker waker) {
  waker_.with([&](WindowWaker& held) { held = std::move(waker); });
  // A wake that came before any waker was registered did nothing; this one makes up for it.
  wake();
}

void AppRequests::push(AppRequest request) {
  list_.with([&](std::vector<AppRequest>& list) { list.push_back(std::move(request)); });
}

std::vector<AppRequest> AppRequests::take_all() {
  return list_.with([](std::vector<AppRequest>& list) { return std::exchange(list, {}); });
}

bool AppRequests::has_requests() {
  return list_.with([](const std::vector<AppRequest>& list) { return !list.empty(); });
}

std::function<void(std::string)> post_text(std::shared_ptr<AppRequests> requests,
                                           TextCallback callback) {
  return [requests = std::move(requests), callback = std::move(callback)](std::string text) {
    // The handler may be called many times, so each request gets its own copy of the callback.
    requests->push([callback, text = std::move(text)](StatesView state, HandlerCx& cx) {
      callback(state, text, cx);
      return true;
    });
    requests->link()->wake();
  };
}

}  // namespace tarn
