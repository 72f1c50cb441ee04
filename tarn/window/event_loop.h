#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/wsys/event_loop.h"
#include "tarn/tooling/dev_options.h"
#include "tarn/window/monitors.h"
#include "tarn/window/window_host.h"

namespace tarn {

// What a window's build gets from the loop.
struct WindowBuildContext {
  wsys::Proxy sender;
  std::shared_ptr<std::int64_t> shared_cell;
  std::vector<std::unique_ptr<WindowHost>>* extra_hosts = nullptr;
  // The slot the new host takes.
  std::uint64_t slot = 0;
  bool flag = false;
  // The developer command line addresses this window.
  bool addressed = false;
};

// One window the application declares.
class WindowDecl {
 public:
  virtual ~WindowDecl() = default;
  [[nodiscard]] virtual std::string key() const = 0;
  virtual std::vector<std::unique_ptr<WindowDecl>> take_children() { return {}; }
  [[nodiscard]] virtual DevOptions resolve_options(const DevOptions& options) const {
    return options;
  }
  virtual std::unique_ptr<WindowHost> build_host(DevOptions options,
                                                 WindowBuildContext& context) = 0;
};

// The monitors a window builder is given, listed by the loop when first
// read: a builder that reads none does not wait for the window system's
// start, which runs meanwhile.
class MonitorList {
 public:
  explicit MonitorList(wsys::EventLoop& loop) : loop_(&loop) {}
  [[nodiscard]] const std::vector<wsys::Monitor>& list() const;

 private:
  wsys::EventLoop* loop_;
  mutable std::optional<std::vector<wsys::Monitor>> listed_;
};

using WindowBuilder = std::function<std::vector<std::unique_ptr<WindowDecl>>(const MonitorList&)>;

// Posts the loop's wake event from any thread; wakes made while one is
// pending are one wake.
class LoopWaker {
 public:
  explicit LoopWaker(wsys::Proxy proxy) : proxy_(std::move(proxy)) {}
  void wake() const;

 private:
  wsys::Proxy proxy_;
};

// The launch waker of the process: posts the activate event when a launch
// arrives from another instance, answering whether the post went out.
void install_launch_waker(std::function<bool()> waker);
bool call_launch_waker();

// The main thread's event loop over SDL2 on X11; "event loop: " and the
// reason when it cannot start. A normal quit ends in `last_step`, which a
// real run never returns from.
base::Result<void> run_event_loop(WindowBuilder builder, DevOptions options,
                                  std::function<void()> last_step);
// The same over a given loop; returns once `last_step` does.
base::Result<void> run_event_loop_on(wsys::EventLoop& loop, WindowBuilder builder,
                                     DevOptions options, std::function<void()> last_step);

}  // namespace tarn
