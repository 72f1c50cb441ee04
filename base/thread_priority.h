#pragma once

namespace base {

// Moves the calling thread below normal priority: Linux's batch policy,
// which the scheduler treats as work that may wait behind the interactive
// threads. False when the system refused.
bool lower_thread_priority();

}  // namespace base
