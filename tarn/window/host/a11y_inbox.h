#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/action_request.h"
#include "tarn/runtime/a11y/a11y_state.h"

namespace tarn {

class Runtime;
struct ClipboardClient;

enum class A11yActivation : std::uint8_t { None = 0, Activated = 1, Deactivated = 2 };

// What the bridge's thread leaves for the window's loop, under its lock.
struct A11yInbox {
  std::mutex mutex;
  // A holder that failed while it held the lock leaves the inbox poisoned;
  // a poisoned inbox reads as empty.
  bool poisoned = false;
  std::vector<atspi::ActionRequest> requests;
  bool settings_changed = false;
  A11yActivation activation = A11yActivation::None;
  // Posts the accessibility wake to the window's loop.
  std::function<void()> wake;
};

// The settings that the runtime takes from the system changed.
void signal_and_wake(A11yInbox& inbox);

// The window's link to the bridge: its inbox, its place among the bridge's
// windows, and the accessibility state while clients want the tree.
struct A11yLink {
  std::shared_ptr<A11yInbox> inbox;
  std::uint32_t bridge_window = 0;
  bool drained_once = false;
  std::optional<A11yState> state;
  // The desktop's look as the window last heard it, which a settings
  // change in the inbox reads again.
  std::string theme_name;
  bool animations_off = false;
  // A screen reader's paste waits for its field to take focus, for at most
  // `paste_turns` more turns.
  std::optional<std::uint64_t> paste_target;
  std::uint32_t paste_turns = 0;
};

// Joins the window to the process's bridge; `wake` runs on the bridge's
// thread and only posts to the window's loop.
[[nodiscard]] std::unique_ptr<A11yLink> install_a11y_link(std::string title,
                                                          std::function<void()> wake);
void remove_a11y_link(A11yLink& link);

// Takes everything the inbox holds and applies it to the runtime; true
// when a frame must follow.
bool drain_accessibility_inbox(A11yLink& link, Runtime& runtime, std::string_view title);

// The end of a loop turn: a waiting paste read for its field once the
// field holds focus, and the next tree update, handed to the bridge. True
// when another frame must follow (an announcement held back).
bool a11y_end_of_turn(A11yLink& link, Runtime& runtime, std::string_view title,
                      ClipboardClient& clipboard);

}  // namespace tarn
