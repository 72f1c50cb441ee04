#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "tarn/runtime/runtime.h"

namespace tarn {

// What stands behind the application hooks of a window: its runtime, then
// the application state, then the set-up's bookkeeping and handle.
template <class State>
struct HostRecord {
  HostRecord(State app_state, std::uintptr_t handle, float width, float height, float scale,
             bool dark, std::unique_ptr<TextContext> text)
      : runtime(width, height, scale, dark ? 1 : 0, std::move(text)),
        state(std::move(app_state)),
        setup_handle(handle) {}

  Runtime runtime;
  State state;
  std::array<std::uint64_t, 6> bookkeeping{};
  std::uintptr_t setup_handle = 0;
};

// The set-up calls it with scale 1 and `dark` false exactly when the
// application asks for the light appearance.
template <class State>
std::unique_ptr<HostRecord<State>> app_runtime_new(State state, std::uintptr_t handle, float width,
                                                   float height, float scale, bool dark,
                                                   std::unique_ptr<TextContext> text) {
  return std::make_unique<HostRecord<State>>(std::move(state), handle, width, height, scale, dark,
                                             std::move(text));
}

}  // namespace tarn
