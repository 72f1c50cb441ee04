#pragma once

#include <sys/types.h>

namespace base {

// Linux's stand-ins for the two priorities the framework names: below
// normal is the batch policy, which the scheduler treats as work that may
// wait behind the interactive threads; normal is the default policy. An
// unprivileged thread may move between the two either way, which nice
// values and the idle policy do not allow.
enum class ThreadPriority { BelowNormal, Normal };

// Moves the calling thread below normal priority. False when the system
// refused.
bool lower_thread_priority();

// Sets the thread `tid` of this process to `priority`; false when the
// system refused.
bool set_thread_priority(pid_t tid, ThreadPriority priority);

// The priority of thread `tid`; normal when it cannot be read.
[[nodiscard]] ThreadPriority thread_priority(pid_t tid);

}  // namespace base
