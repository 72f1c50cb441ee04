#pragma once

// What the running instance does with a launch handed over to it, and the
// forwarding of launches that arrive while it quits.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarn {

// Links the event loop and the quit sequence give; until they are set the
// quit counts as running, there is no launch waker, and a launch that
// needs a new instance is dropped.
struct LaunchLinks {
  std::function<bool()> quit_running;
  // Asks the loop to bring the application forward; false when it could
  // not.
  std::function<bool()> launch_waker;
  std::function<void(std::vector<std::string> args)> relaunch_for_handed_launch;
};
void set_launch_links(LaunchLinks links);
[[nodiscard]] bool launch_quit_running();

struct PendingLaunch {
  std::chrono::steady_clock::time_point received;
  std::vector<std::string> args;
};

// Whether the launch was acted on; a launch id among the last 64 acted on
// is skipped.
bool act_on_launch(std::vector<std::string> args);
// At quit: later launches start a new instance at once, and pending ones
// younger than 5 s start one now.
void forward_pending_launches();
// Once a window is shown and visible the pending launches are answered.
void clear_pending_launches();
// Whether launches wait for a window to show.
[[nodiscard]] bool launches_pending();
[[nodiscard]] std::vector<PendingLaunch> pending_launches();

}  // namespace tarn
