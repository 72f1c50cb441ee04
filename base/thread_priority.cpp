/*
 * Expresses the two priorities as scheduling policies, through pthread for the calling thread and
 * through the scheduler calls for a thread given by its tid.
 */
#include "base/thread_priority.h"

#include <pthread.h>
#include <sched.h>

namespace base {

bool lower_thread_priority() {
  // Linux accepts no static priority but 0 for these policies.
  const sched_param param{.sched_priority = 0};
  return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}

bool set_thread_priority(pid_t tid, ThreadPriority priority) {
  const sched_param param{.sched_priority = 0};
  const int policy = priority == ThreadPriority::BelowNormal ? SCHED_BATCH : SCHED_OTHER;
  return sched_setscheduler(tid, policy, &param) == 0;
}

ThreadPriority thread_priority(pid_t tid) {
  // A failed read returns -1, which isn't SCHED_BATCH and so counts as Normal, as does any other
  // policy.
  return sched_getscheduler(tid) == SCHED_BATCH ? ThreadPriority::BelowNormal
                                                : ThreadPriority::Normal;
}

}  // namespace base
