#pragma once

#include <functional>

namespace tarn {

// Runs `work` in place, or on a new 1 MiB stack segment of this thread when
// fewer than 128 KiB of the current stack remain. Does nothing special when
// the thread's stack bounds cannot be had.
void with_stack_guard(const std::function<void()>& work);

}  // namespace tarn
