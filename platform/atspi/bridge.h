#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/atspi/action_request.h"
#include "platform/atspi/tree_update.h"

namespace atspi {

// What the bridge tells one window, always on its own thread: each hook
// only records what happened and wakes the window's loop.
struct WindowHooks {
  // True when clients want the tree (the accessibility bus is on and the
  // application is embedded under its desktop), false when that ends.
  std::function<void(bool wanted)> on_activation;
  std::function<void(ActionRequest)> on_action;
};

// The AT-SPI2 bridge: one "tarn-a11y" thread for all windows of the
// process. It watches org.a11y.Status on the session bus, joins the
// accessibility bus while the status is on, and answers every client from
// its own copy of each window's tree, never waiting on a window's thread.
// Calls from other threads only queue work for it.
class Bridge {
 public:
  // The process's bridge; its thread starts with the first window.
  static Bridge& shared();

  Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  // The application's name, which names the accessible root.
  void set_application_name(std::string name);
  [[nodiscard]] std::uint32_t add_window(WindowHooks hooks);
  void remove_window(std::uint32_t window);
  // An update the toolkit built; it never blocks, however slowly clients
  // read.
  void update(std::uint32_t window, TreeUpdate update);
  void window_active(std::uint32_t window, bool active);
  // The window's top-left corner on the screen, in pixels.
  void window_origin(std::uint32_t window, std::int32_t x, std::int32_t y);

  // Whether the bridge is on the accessibility bus now.
  [[nodiscard]] bool connected() const;

  // What the callers and the thread share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace atspi
