#include "base/thread_priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace base {
namespace {

TEST(ThreadPriority, ALoweredThreadRunsInTheBatchPolicy) {
  int policy = -1;
  bool lowered = false;
  std::thread worker([&] {
    lowered = lower_thread_priority();
    sched_param param{};
    (void)pthread_getschedparam(pthread_self(), &policy, &param);
  });
  worker.join();
  EXPECT_TRUE(lowered);
  EXPECT_EQ(policy, SCHED_BATCH);
  int own = -1;
  sched_param param{};
  (void)pthread_getschedparam(pthread_self(), &own, &param);
  EXPECT_NE(own, SCHED_BATCH);
}

}  // namespace
}  // namespace base
