#include "base/thread_priority.h"

#include <pthread.h>
#include <sched.h>

namespace base {

bool lower_thread_priority() {
  const sched_param param{.sched_priority = 0};
  return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}

}  // namespace base
