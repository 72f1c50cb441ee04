#pragma once

#include <cstdint>

namespace tarn {

// What code called from a handler may read of the call it runs in.
struct ActionContext {
  // 1 while a scroll the user drives is reported.
  std::uint8_t kind = 0;
  // The frame's reveal-animate state.
  std::uint8_t reveal = 0;
  double clock = 0.0;
  // 1 while the frame reporting the call committed a new tree.
  std::uint8_t tree_changed = 0;
};

[[nodiscard]] const ActionContext& current_action_context();

// Sets the thread's action context for one call and puts the previous one
// back afterwards, also when the call unwinds.
class ActionContextScope {
 public:
  explicit ActionContextScope(const ActionContext& context);
  ActionContextScope(const ActionContextScope&) = delete;
  ActionContextScope& operator=(const ActionContextScope&) = delete;
  ~ActionContextScope();

 private:
  ActionContext previous_;
};

}  // namespace tarn
