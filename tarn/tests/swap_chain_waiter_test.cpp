#include "tarn/window/host/swap_chain_waiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tarn {
namespace {

using namespace std::chrono_literals;

FrameFence fence(bool done) {
  return std::make_shared<std::atomic<bool>>(done);
}

std::string state_name(const SwapChainWaiter& waiter) {
  if (std::holds_alternative<swap_wait::Idle>(waiter.state())) return "idle";
  if (std::holds_alternative<swap_wait::Armed>(waiter.state())) return "armed";
  return "registered";
}

// A fence the test signals; the thread's wait returns once it is, or at
// the limit.
struct ScriptedFence {
  FrameFence done = fence(false);
  std::promise<void> signalled;
  std::shared_future<void> wait_end = signalled.get_future().share();
  std::atomic<int> wakes{0};
  std::promise<void> woken;

  FenceWait wait() {
    return [end = wait_end](std::chrono::milliseconds limit) { (void)end.wait_for(limit * 50); };
  }
  WaitWake wake() {
    return [this] {
      if (wakes.fetch_add(1) == 0) woken.set_value();
    };
  }
  void signal() {
    done->store(true);
    signalled.set_value();
  }
};

// Polled after a present: a signalled fence needs no wait, another
// configuration's swap chain drops the wait, an unarmed waiter has none,
// and only a pending fence on the same swap chain holds the frame.
TEST(SwapChainWaiter, OnlyAPendingFenceOfTheSameSwapChainHoldsTheFrame) {
  struct Case {
    std::string name;
    bool arm;
    bool done;
    std::uint64_t polled_configuration;
    bool must_wait;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"signalled", true, true, 7, false, "idle"},
      {"another number", true, false, 8, false, "idle"},
      {"never armed", false, false, 7, false, "idle"},
      {"pending", true, false, 7, true, "registered"},
  };
  for (const Case& c : cases) {
    ScriptedFence scripted;
    SwapChainWaiter waiter;
    if (c.arm) waiter.arm(7, c.done ? fence(true) : scripted.done);
    EXPECT_EQ(waiter.poll(c.polled_configuration, scripted.wait(), scripted.wake()), c.must_wait)
        << c.name;
    EXPECT_EQ(state_name(waiter), c.after) << c.name;
    waiter.set_idle();
    scripted.signal();
    EXPECT_EQ(scripted.wakes.load(), 0) << c.name << ": a cancelled wait never wakes";
  }
}

// A registered wait wakes the loop once its fence is signalled; until
// then the frame keeps waiting, and a poll after the fence ended lets the
// frame through.
TEST(SwapChainWaiter, ARegisteredWaitWakesTheLoopWhenItsFenceEnds) {
  ScriptedFence scripted;
  SwapChainWaiter waiter;
  waiter.arm(3, scripted.done);
  ASSERT_TRUE(waiter.poll(3, scripted.wait(), scripted.wake()));
  EXPECT_TRUE(waiter.poll(3, scripted.wait(), scripted.wake())) << "still in flight";
  scripted.signal();
  ASSERT_EQ(scripted.woken.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(scripted.wakes.load(), 1);
  EXPECT_FALSE(waiter.poll(3, scripted.wait(), scripted.wake()));
  EXPECT_EQ(state_name(waiter), "idle");
}

// Reconfiguring the surface cancels the wait: neither a poll on the new
// swap chain nor the old fence's end wakes the loop, and a later present
// arms the waiter again.
TEST(SwapChainWaiter, AReconfiguredSurfaceCancelsTheWait) {
  ScriptedFence scripted;
  SwapChainWaiter waiter;
  waiter.arm(3, scripted.done);
  ASSERT_TRUE(waiter.poll(3, scripted.wait(), scripted.wake()));
  EXPECT_FALSE(waiter.poll(4, scripted.wait(), scripted.wake())) << "the swap chain was made again";
  EXPECT_EQ(state_name(waiter), "idle");
  scripted.signal();
  waiter.arm(4, fence(true));
  EXPECT_FALSE(waiter.poll(4, scripted.wait(), scripted.wake()));
  EXPECT_EQ(scripted.wakes.load(), 0);
}

}  // namespace
}  // namespace tarn
