/*
 * Covers the ways a wait ends: the word has already moved, a bump arrives, or the time limit
 * passes.
 */
#include "base/futex_word.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(FutexWord, AWaitOnAMovedWordReturnsAtOnce) {
  FutexWord word;
  const std::uint32_t seen = word.load();
  word.bump();
  EXPECT_EQ(word.load(), seen + 1);
  // Would block for an hour if the kernel compared against the old value.
  word.wait(seen, 3600s);
}

TEST(FutexWord, ABumpWakesEveryWaiter) {
  FutexWord word;
  const std::uint32_t seen = word.load();
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      // The loop waits again if a wait returns while the word is unchanged. A thread that starts
      // after the bump sees the new value and skips the wait, so the order of start and bump
      // doesn't matter.
      while (word.load() == seen)
        word.wait(seen, 3600s);
      woken.fetch_add(1);
    });
  word.bump();
  for (std::thread& waiter : waiters)
    waiter.join();
  EXPECT_EQ(woken.load(), 3);
}

TEST(FutexWord, AWaitEndsAtItsLimitWithoutAWake) {
  FutexWord word;
  word.wait(word.load(), 1ms);
  word.wait(word.load(), 0ns);
  EXPECT_EQ(word.load(), 0u);
}

}  // namespace
}  // namespace base
