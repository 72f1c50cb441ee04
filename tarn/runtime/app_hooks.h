#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tarn/runtime/app_view.h"
#include "tarn/runtime/key_feed.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/states.h"

namespace tarn {

class Runtime;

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
  // The application's enter and leave hooks around each operation of its
  // window host: `enter` answers whether a pair is installed (its enter
  // hook has then run), and `leave` follows the operation's work.
  virtual bool enter() { return false; }
  virtual void leave() {}
  // The application's key callback, offered each key press before focus
  // navigation and the focused element; true ends the key's handling.
  [[nodiscard]] virtual bool has_key() const { return false; }
  virtual bool key(const KeyEvent&, HandlerCx&) { return false; }
  // A developer driver's gate and key feed; none without a driver.
  virtual KeyFeedGate* key_feed_gate() { return nullptr; }
  virtual KeyFeed* key_feed() { return nullptr; }
  // The application's close hook, when its window closes or hides on a
  // close request; its quit hook, when the program quits, answering
  // whether it has one.
  virtual void close() {}
  virtual bool on_quit() { return false; }
  // The application's trim hook, run just before the window gives back
  // the memory it does not draw with; true asks for a frame.
  virtual bool idle_trim() { return false; }
  // Queues the application's command hook with `number` and answers the
  // cell its answer lands in when the window's next sync runs it; none
  // without a hook. The loop is not woken.
  virtual std::shared_ptr<bool> command(std::uint8_t /*number*/) { return nullptr; }

  // The requests other threads and services queued for the application
  // (none when it takes no requests): whether any waits; running them,
  // each in its own handler bracket; and the window's sync step, which
  // runs them and takes the window link's block.
  [[nodiscard]] virtual bool has_requests() { return false; }
  virtual RequestsRun run_requests() { return {}; }
  virtual AppSync sync() { return {}; }

  // The window's runtime, which the window host reaches only through these
  // hooks. Hooks that stand beside a runtime instead of holding one (tests
  // that drive a runtime directly) answer none.
  [[nodiscard]] virtual const Runtime* runtime() const { return nullptr; }
  [[nodiscard]] virtual Runtime* runtime_mut() { return nullptr; }
  // Runs `callback` exactly once with the runtime and these hooks as the
  // application context; hooks without a runtime run nothing, which the
  // host treats as a broken invariant.
  virtual void with_app(const std::function<void(Runtime&, AppHooks&)>& callback) {
    if (Runtime* held = runtime_mut()) callback(*held, *this);
  }
};

}  // namespace tarn
