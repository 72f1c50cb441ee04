#include "tarn/app/requests.h"

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

WindowRequestBlock WindowLink::take_window_requests() {
  return block_.with([](WindowRequestBlock& block) { return std::exchange(block, {}); });
}

void WindowLink::flag_and_wake() {
  block_.with([](WindowRequestBlock& block) { block.pending = true; });
  wake();
}

void WindowLink::wake() {
  // The waker may queue requests or wake again: it runs unlocked, on a
  // reference of its own.
  const Waker waker = waker_.with([](const Waker& held) { return held; });
  if (waker && *waker) (*waker)();
}

void WindowLink::register_waker(Waker waker) {
  waker_.with([&](Waker& held) { held = std::move(waker); });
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
    requests->push([callback, text = std::move(text)](StatesView state, HandlerCx& cx) {
      callback(state, text, cx);
      return true;
    });
    requests->link()->wake();
  };
}

RequestsRun run_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks,
                         StatesView state) {
  RequestsRun run;
  // A request that stops with a fault unwinds: its context is dropped
  // unapplied and the ones after it go unrun with the list.
  for (AppRequest& request : requests.take_all()) {
    HandlerCx cx = runtime.begin_handler();
    const bool redraw = request(state, cx);
    const Runtime::HandlerEnd end = runtime.end_handler(hooks, std::move(cx), redraw, false);
    run.ran = true;
    run.needs_frame = run.needs_frame || end.needs_frame;
  }
  return run;
}

AppSync sync_requests(AppRequests& requests, Runtime& runtime, AppHooks& hooks, StatesView state) {
  const RequestsRun run = run_requests(requests, runtime, hooks, state);
  return AppSync{requests.link()->take_window_requests(), run.ran, run.needs_frame};
}

}  // namespace tarn
