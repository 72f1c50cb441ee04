/*
 * Lowers worker threads and reads their policy back from the system, once inside the worker and
 * once from another thread by its tid. In the second test a mutex and a condition variable hold
 * the worker alive until it has been raised again.
 */
#include "base/thread_priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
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
  // The policy belongs to one thread, so lowering the worker must leave this one as it was.
  EXPECT_NE(own, SCHED_BATCH);
}

// The watchdog raises a start thread it lowered, and the quit raises
// every lowered thread: an unprivileged process may do both.
TEST(ThreadPriority, ABatchThreadGoesBackToNormalUnprivileged) {
  pid_t tid = 0;
  bool lowered = false;
  std::mutex mutex;
  std::condition_variable changed;
  bool raised = false;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    lowered = lower_thread_priority();
    tid = gettid();
    changed.notify_all();
    // Waiting releases the mutex, which lets the test's thread in; the worker must still exist
    // while its tid is used.
    changed.wait(lock, [&] { return raised; });
  });
  {
    std::unique_lock lock(mutex);
    // A nonzero `tid` is the signal that the worker has run; `lowered` was written under the same
    // mutex, so it can be read after this.
    changed.wait(lock, [&] { return tid != 0; });
  }
  EXPECT_TRUE(lowered);
  EXPECT_EQ(thread_priority(tid), ThreadPriority::BelowNormal);
  EXPECT_TRUE(set_thread_priority(tid, ThreadPriority::Normal));
  EXPECT_EQ(thread_priority(tid), ThreadPriority::Normal);
  {
    const std::lock_guard lock(mutex);
    raised = true;
  }
  changed.notify_all();
  worker.join();
}

}  // namespace
}  // namespace base
