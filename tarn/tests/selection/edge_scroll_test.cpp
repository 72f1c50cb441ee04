/*
 * Drives the edge-scroll state machine one event at a time and checks the effects it returns and
 * the phase it ends in. A request with room arms it and asks for a wake-up, a due tick with the
 * armed id scrolls, and StepApplied extends the selection and leaves it armed or blocked. The time
 * comes in with the requests, so the tests need no clock.
 */
#include "tarn/runtime/selection/edge_scroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

namespace es = edge_scroll;

EdgeScrollRequest edge_request(double now, double room, float speed, double offset = 0.0,
                               double maximum = 100.0) {
  return EdgeScrollRequest{true, 7, room, offset, maximum, speed, now};
}

// std::get throws unless the phase is Armed, so call this only after a step that leaves the
// session armed.
std::uint32_t armed_tick(const EdgeScrollSession& s) {
  return std::get<es::Armed>(s.phase).tick_id;
}

TEST(EdgeScrollSession, AStepScrollsAtMostALongStepsWorth) {
  EdgeScrollSession s;
  EXPECT_EQ(edge_scroll_step(s, es::Request{edge_request(1.0, 50, 100)}),
            (std::vector<EdgeScrollEffect>{es::WakeAt{1.0}}));
  const std::uint32_t tick = armed_tick(s);
  // At speed 100 the full 0.2 s would scroll 20; capping the elapsed time at 0.05 s gives 5.
  EXPECT_EQ(edge_scroll_step(s, es::Tick{edge_request(1.2, 50, 100), tick}),
            (std::vector<EdgeScrollEffect>{es::ScrollBy{7, 5.0}, es::WakeAt{1.2}}))
      << "a 0.2 s gap scrolls 0.05 s worth";
  EXPECT_EQ(edge_scroll_step(s, es::StepApplied{}),
            (std::vector<EdgeScrollEffect>{es::ExtendSelection{}}));
  EXPECT_TRUE(std::holds_alternative<es::Armed>(s.phase));
}

TEST(EdgeScrollSession, TheLastStepEndsExactlyAtTheEndThenBlocks) {
  EdgeScrollSession s;
  (void)edge_scroll_step(s, es::Request{edge_request(1.0, 3, -100)});
  // 0.05 s at speed 100 would be 5, but only 3 is left, so the step is cut to 3, takes the sign of
  // the speed and asks for no further wake-up.
  EXPECT_EQ(edge_scroll_step(s, es::Tick{edge_request(1.05, 3, -100), armed_tick(s)}),
            (std::vector<EdgeScrollEffect>{es::ScrollBy{7, -3.0}}));
  (void)edge_scroll_step(s, es::StepApplied{});
  EXPECT_TRUE(std::holds_alternative<es::Blocked>(s.phase));
}

TEST(EdgeScrollSession, AnUnmovedOffsetBlocks) {
  EdgeScrollSession s;
  (void)edge_scroll_step(s, es::Request{edge_request(1.0, 50, 100, 20.0)});
  (void)edge_scroll_step(s, es::Tick{edge_request(1.02, 50, 100, 20.0), armed_tick(s)});
  (void)edge_scroll_step(s, es::StepApplied{});
  // The offset is still 20 after a step of about 2, so the session stops although 50 of room is
  // reported.
  EXPECT_TRUE(
      edge_scroll_step(s, es::Tick{edge_request(1.04, 50, 100, 20.0), armed_tick(s)}).empty());
  EXPECT_TRUE(std::holds_alternative<es::Blocked>(s.phase)) << "the clamped offset did not move";
}

TEST(EdgeScrollSession, EarlyAndStaleTicksAreIgnored) {
  EdgeScrollSession s;
  (void)edge_scroll_step(s, es::Request{edge_request(1.0, 50, 100)});
  const std::uint32_t tick = armed_tick(s);
  EXPECT_TRUE(edge_scroll_step(s, es::Tick{edge_request(0.9, 50, 100), tick}).empty()) << "early";
  // 1.1 is past the wake time, so the wrong id alone rejects this tick.
  EXPECT_TRUE(edge_scroll_step(s, es::Tick{edge_request(1.1, 50, 100), tick + 5}).empty())
      << "stale";
  EXPECT_TRUE(std::holds_alternative<es::Armed>(s.phase));
}

TEST(EdgeScrollSession, GrowthWhileBlockedRearms) {
  EdgeScrollSession s;
  (void)edge_scroll_step(s, es::Request{edge_request(1.0, 0, 100)});
  ASSERT_TRUE(std::holds_alternative<es::Blocked>(s.phase)) << "no room left";
  // Room is taken from the request, not worked out as 120 - 100, so 0 keeps the session blocked.
  EXPECT_EQ(edge_scroll_step(s, es::Recheck{edge_request(1.1, 0, 100, 100, 120)}),
            (std::vector<EdgeScrollEffect>{es::ExtendSelection{}}))
      << "the maximum grew, still no room";
  EXPECT_EQ(edge_scroll_step(s, es::Recheck{edge_request(1.2, 30, 100, 100, 150)}),
            (std::vector<EdgeScrollEffect>{es::WakeAt{1.2}}));
  EXPECT_TRUE(std::holds_alternative<es::Armed>(s.phase));
  EXPECT_TRUE(edge_scroll_step(s, es::Reset{}).empty());
  EXPECT_TRUE(std::holds_alternative<es::Idle>(s.phase));
}

}  // namespace
}  // namespace tarn
