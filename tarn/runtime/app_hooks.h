#pragma once

#include "tarn/runtime/app_view.h"
#include "tarn/runtime/key_feed.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"

namespace tarn {

// How the runtime and the window host call the application. Every call
// that runs application code runs inside the runtime's handler brackets.
// The commit knows the same object by its view.
class AppHooks : public AppView {
 public:
  virtual ~AppHooks() = default;

  // The application state handed to element handlers and query callbacks,
  // made right before each call.
  virtual StatesView state_handle() = 0;
  [[nodiscard]] virtual bool has_window_focus() const = 0;
  virtual void window_focus(bool active, HandlerCx& cx) = 0;
  [[nodiscard]] virtual bool wants_tick() const = 0;
  // Answers whether the application state changed.
  virtual bool tick(double clock, HandlerCx& cx) = 0;
  // A developer driver's gate and key feed; none without a driver.
  virtual KeyFeedGate* key_feed_gate() { return nullptr; }
  virtual KeyFeed* key_feed() { return nullptr; }
};

}  // namespace tarn
