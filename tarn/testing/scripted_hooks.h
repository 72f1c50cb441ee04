#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"

namespace tarn::testing {

// An application hooks double for tests: the state is any object the test
// owns, and each callback is a script the test sets (absent: the
// application has no such callback). Every call is counted.
class ScriptedHooks : public AppHooks {
 public:
  explicit ScriptedHooks(StatesView states) : states_(states) {}
  template <class S>
  static ScriptedHooks of(S& state) {
    return ScriptedHooks(StatesView::of(state));
  }

  StatesView state_handle() override {
    ++state_handles;
    return states_;
  }
  [[nodiscard]] bool has_window_focus() const override {
    return static_cast<bool>(on_window_focus);
  }
  void window_focus(bool active, HandlerCx& cx) override {
    focus_calls.push_back(active);
    if (on_window_focus) on_window_focus(active, cx);
  }
  [[nodiscard]] bool wants_tick() const override { return static_cast<bool>(on_tick); }
  bool tick(double clock, HandlerCx& cx) override {
    tick_clocks.push_back(clock);
    return on_tick ? on_tick(clock, cx) : false;
  }

  [[nodiscard]] bool has_key() const override { return static_cast<bool>(on_key); }
  bool key(const KeyEvent& event, HandlerCx& cx) override { return on_key && on_key(event, cx); }

  El view() override {
    ++view_calls;
    return on_view ? on_view() : El{};
  }

  [[nodiscard]] const Runtime* runtime() const override { return held_runtime.get(); }
  [[nodiscard]] Runtime* runtime_mut() override { return held_runtime.get(); }

  std::function<El()> on_view;
  // The runtime a window host reaches through these hooks, when a test
  // gives one.
  std::unique_ptr<Runtime> held_runtime;
  std::function<void(bool active, HandlerCx&)> on_window_focus;
  std::function<bool(double clock, HandlerCx&)> on_tick;
  std::function<bool(const KeyEvent&, HandlerCx&)> on_key;

  int state_handles = 0;
  int view_calls = 0;
  std::vector<bool> focus_calls;
  std::vector<double> tick_clocks;

 private:
  StatesView states_;
};

}  // namespace tarn::testing
