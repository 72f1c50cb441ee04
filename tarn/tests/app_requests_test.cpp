#include "tarn/runtime/window_link/app_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/host/request_runs.h"

namespace tarn {
namespace {

struct Log {
  std::vector<std::string> ran;
};

struct Posting {
  Log log;
  Runtime runtime{64, 40, 1.0f, 1, TextContext::empty()};
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(log);
  std::shared_ptr<AppRequests> requests = std::make_shared<AppRequests>();

  RequestsRun run() { return run_requests(*requests, runtime, hooks, hooks.state_handle()); }
};

AppRequest logging(std::string name, bool redraw = true) {
  return [name = std::move(name), redraw](StatesView state, HandlerCx&) {
    state.get<Log>().ran.push_back(name);
    return redraw;
  };
}

// Two services post from their own threads while the main thread runs
// what has come: every request runs once, and each thread's in the order
// it pushed them.
TEST(AppRequests, TwoThreadsPostingEachRunOnceInPushOrder) {
  constexpr int kEach = 300;
  Posting p;
  const auto post = [&](char who) {
    for (int i = 0; i < kEach; ++i)
      p.requests->push(logging(std::string(1, who) + std::to_string(i)));
  };
  std::thread first(post, 'a');
  std::thread second(post, 'b');
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (p.log.ran.size() < 2 * kEach && std::chrono::steady_clock::now() < until) {
    (void)p.run();
    std::this_thread::yield();
  }
  first.join();
  second.join();
  (void)p.run();
  ASSERT_EQ(p.log.ran.size(), 2u * kEach);
  int next[2] = {0, 0};
  for (const std::string& name : p.log.ran) {
    const int who = name[0] - 'a';
    EXPECT_EQ(name.substr(1), std::to_string(next[who])) << name;
    ++next[who];
  }
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
  EXPECT_FALSE(p.requests->has_requests());
}

// A request that asks for no redraw ends its bracket without one, and the
// next request still runs.
TEST(AppRequests, ARequestWithoutRedrawLetsTheNextRun) {
  Posting p;
  p.requests->push(logging("quiet", false));
  p.requests->push(logging("loud"));
  EXPECT_TRUE(p.requests->has_requests());
  const RequestsRun run = p.run();
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(p.log.ran, (std::vector<std::string>{"quiet", "loud"}));
  EXPECT_FALSE(p.run().ran) << "each request runs once";
}

// A text posted before the set-up registered the loop's waker wakes
// nothing and waits for the window's sync; each waker registered wakes
// the loop once, and a second one releases the first.
TEST(AppRequests, TextsWaitForTheSyncAndEachWakerWakesOnce) {
  Posting p;
  const auto deliver =
      post_text(p.requests, [](StatesView state, std::string_view text, HandlerCx&) {
        state.get<Log>().ran.emplace_back(text);
      });
  deliver("morvex://open");
  EXPECT_TRUE(p.log.ran.empty());

  int first_wakes = 0;
  int second_wakes = 0;
  auto first = std::make_shared<const std::function<void()>>([&] { ++first_wakes; });
  const std::weak_ptr<const std::function<void()>> first_held = first;
  p.requests->link()->register_waker(std::move(first));
  EXPECT_EQ(first_wakes, 1);
  deliver("morvex://again");
  EXPECT_EQ(first_wakes, 2) << "a posted text wakes the loop";

  p.requests->link()->register_waker(
      std::make_shared<const std::function<void()>>([&] { ++second_wakes; }));
  EXPECT_TRUE(first_held.expired());
  EXPECT_EQ(first_wakes, 2);
  EXPECT_EQ(second_wakes, 1);

  p.requests->link()->flag_and_wake();
  EXPECT_EQ(second_wakes, 2);
  const AppSync synced = sync_requests(*p.requests, p.runtime, p.hooks, p.hooks.state_handle());
  EXPECT_TRUE(synced.ran);
  EXPECT_TRUE(synced.block.pending);
  EXPECT_EQ(p.log.ran, (std::vector<std::string>{"morvex://open", "morvex://again"}));
  EXPECT_EQ(p.requests->link()->take_window_requests(), WindowRequestBlock{})
      << "the sync took the block and left an empty one";
}

// A request that stops with a fault unwinds: the requests taken with it
// go unrun, and the queue, which it never held, takes new ones.
TEST(AppRequests, AFaultingRequestDropsTheRestOfItsList) {
  Posting p;
  p.requests->push([](StatesView, HandlerCx&) -> bool { throw std::runtime_error("fault"); });
  p.requests->push(logging("dropped"));
  EXPECT_THROW((void)p.run(), std::runtime_error);
  p.requests->push(logging("after"));
  (void)p.run();
  EXPECT_EQ(p.log.ran, std::vector<std::string>{"after"});
}

// A holder that leaves by a fault breaks the lock: the next taker stops
// the program.
TEST(AppRequestsDeathTest, AFaultWhileALockIsHeldStopsTheNextTaker) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        FaultLock<int> lock("a test lock");
        try {
          lock.with([](int&) { throw std::runtime_error("fault"); });
        } catch (const std::runtime_error&) {
        }
        lock.with([](int&) {});
      },
      "a test lock: a fault broke the lock");
}

TEST(WindowRequestOrderDeathTest, NumbersStartAtOneAndStopWhenExhausted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::atomic<std::uint64_t> counter{1};
  EXPECT_EQ(take_window_request_order(counter), 1u);
  EXPECT_EQ(take_window_request_order(counter), 2u);
  const std::uint64_t a = next_window_request_order();
  EXPECT_GT(next_window_request_order(), a);
  std::atomic<std::uint64_t> last{std::numeric_limits<std::uint64_t>::max()};
  EXPECT_EQ(take_window_request_order(last), std::numeric_limits<std::uint64_t>::max());
  EXPECT_DEATH((void)take_window_request_order(last), "window request order exhausted");
}

}  // namespace
}  // namespace tarn
