#pragma once

// The hooks a described application's window runs on: the runtime and the
// application state side by side, with the description's callbacks and the
// builder's close and quit hooks.

#include <memory>
#include <utility>

#include "tarn/app/app_spec.h"
#include "tarn/app/host_record.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/window_link/app_requests.h"
#include "tarn/shortcuts/shortcut_service.h"
#include "tarn/window/host/request_runs.h"

namespace tarn {

template <class State>
class SpecHooks final : public AppHooks {
 public:
  using StateHook = void (*)(State&, HandlerCx&);

  struct Callbacks {
    El (*view)(State&, ViewCx&) = nullptr;
    bool (*update)(State&, double clock, HandlerCx&) = nullptr;
    StateHook on_close = nullptr;
    StateHook on_quit = nullptr;
    bool (*key)(State&, const KeyEvent&) = nullptr;
    bool (*on_idle_trim)(State&, HandlerCx&) = nullptr;
    bool (*on_command)(State&, std::uint8_t, HandlerCx&) = nullptr;
  };

  SpecHooks(std::unique_ptr<HostRecord<State>> record, Callbacks callbacks,
            std::shared_ptr<AppRequests> requests)
      : record_(std::move(record)), callbacks_(callbacks), requests_(std::move(requests)) {}

  StatesView state_handle() override { return StatesView::of(record_->state); }
  [[nodiscard]] bool has_window_focus() const override { return false; }
  void window_focus(bool, HandlerCx&) override {}
  [[nodiscard]] bool wants_tick() const override { return callbacks_.update != nullptr; }
  bool tick(double clock, HandlerCx& cx) override {
    return callbacks_.update != nullptr && callbacks_.update(record_->state, clock, cx);
  }
  // The view keeps the caption buttons' room free at the end of its
  // title bar.
  El view() override {
    view_cx_.scale = record_->runtime.metrics.scale_factor;
    view_cx_.reserved_right = record_->runtime.window.caption_insets.trailing;
    view_cx_.contrast_palette = record_->runtime.window.contrast_palette;
    view_cx_.increase_contrast = record_->runtime.window.increase_contrast;
    return callbacks_.view(record_->state, view_cx_);
  }
  [[nodiscard]] bool has_key() const override { return callbacks_.key != nullptr; }
  bool key(const KeyEvent& event, HandlerCx&) override {
    return callbacks_.key != nullptr && callbacks_.key(record_->state, event);
  }

  void close() override { run_hook(callbacks_.on_close); }
  bool on_quit() override { return run_hook(callbacks_.on_quit); }
  bool idle_trim() override {
    bool redraw = false;
    if (callbacks_.on_idle_trim != nullptr) {
      Runtime& runtime = record_->runtime;
      HandlerCx cx = runtime.begin_handler();
      redraw = callbacks_.on_idle_trim(record_->state, cx);
      (void)runtime.end_handler(*this, std::move(cx), redraw, false);
    }
    return redraw;
  }
  std::shared_ptr<bool> command(std::uint8_t number) override {
    if (callbacks_.on_command == nullptr) return nullptr;
    auto answer = std::make_shared<bool>(false);
    requests_->push(
        [answer, hook = callbacks_.on_command, number](StatesView state, HandlerCx& cx) {
          *answer = hook(state.get<State>(), number, cx);
          return true;
        });
    return answer;
  }

  [[nodiscard]] bool has_requests() override { return requests_->has_requests(); }
  // Presses of the window's global shortcuts are delivered only while its
  // own hooks run the requests.
  RequestsRun run_requests() override {
    const ShortcutMarkerScope marker(shortcut_service_id());
    return tarn::run_requests(*requests_, record_->runtime, *this, state_handle());
  }
  AppSync sync() override {
    const ShortcutMarkerScope marker(shortcut_service_id());
    if (shortcuts_) shortcuts_->poll();
    return sync_requests(*requests_, record_->runtime, *this, state_handle());
  }
  // The window keeps its shortcut service for as long as it lives.
  void keep_shortcuts(ShortcutService service) { shortcuts_.emplace(std::move(service)); }

  [[nodiscard]] const Runtime* runtime() const override { return &record_->runtime; }
  [[nodiscard]] Runtime* runtime_mut() override { return &record_->runtime; }

  [[nodiscard]] State& state() { return record_->state; }

 private:
  // The hook sees a fresh handler context; what it asks for is applied as
  // after any handler, and the window is drawn again.
  bool run_hook(StateHook hook) {
    if (hook == nullptr) return false;
    Runtime& runtime = record_->runtime;
    HandlerCx cx = runtime.begin_handler();
    hook(record_->state, cx);
    (void)runtime.end_handler(*this, std::move(cx), true, false);
    return true;
  }

  std::unique_ptr<HostRecord<State>> record_;
  Callbacks callbacks_;
  [[nodiscard]] std::optional<std::uint64_t> shortcut_service_id() const {
    return shortcuts_ ? std::optional(shortcuts_->id()) : std::nullopt;
  }

  std::shared_ptr<AppRequests> requests_;
  ViewCx view_cx_;
  std::optional<ShortcutService> shortcuts_;
};

}  // namespace tarn
