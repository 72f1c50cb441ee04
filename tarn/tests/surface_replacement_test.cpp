#include "tarn/window/host/surface_replacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using namespace std::chrono_literals;

const Instant kT0{std::chrono::seconds(100)};

std::string step_name(const ReplacementStep& step) {
  if (std::holds_alternative<replacement::Attempt>(step)) return "attempt";
  if (std::holds_alternative<replacement::Wait>(step)) return "wait";
  return std::get<replacement::GiveUp>(step).message;
}

// A surface whose new device is refused every time: tried at once, again
// 100 ms after the second attempt began and 200 ms after the third, then
// given up, each with its line (the last the message of the report).
TEST(SurfaceReplacement, FailedAttemptsWaitOneThenTwoStepsThenGiveUp) {
  SurfaceReplacement replacement;
  struct Case {
    std::chrono::milliseconds at;
    std::string step;
    bool retry;
    std::chrono::milliseconds retry_after;
    std::string line;
  };
  const std::vector<Case> cases = {
      {0ms, "attempt", true, 100ms,
       "tarn: could not replace the window's GPU surface, trying again: no device\n"},
      {100ms, "attempt", true, 200ms,
       "tarn: could not replace the window's GPU surface, trying again: no device\n"},
      {300ms, "attempt", false, 0ms,
       "the window's GPU surface could not be replaced: no device"},
  };
  for (const Case& c : cases) {
    const Instant now = kT0 + c.at;
    EXPECT_EQ(step_name(begin_replacement(replacement, now)), c.step) << c.at.count();
    const ReplacementFailure failure = replacement_failed(replacement, "no device", now);
    EXPECT_EQ(failure.retry, c.retry) << c.at.count();
    EXPECT_EQ(failure.text, c.line);
    if (c.retry) {
      ASSERT_TRUE(replacement.retry_at);
      EXPECT_EQ(*replacement.retry_at, now + c.retry_after);
      // Not before the retry is due.
      SurfaceReplacement early = replacement;
      EXPECT_EQ(step_name(begin_replacement(early, now + c.retry_after - 1ms)), "wait");
      EXPECT_EQ(early.count, replacement.count);
    } else {
      EXPECT_FALSE(replacement.retry_at);
    }
  }
}

// Replacements that succeed but whose frames never reach the screen: the
// fourth gives up with the count of three; a present in between starts
// the count afresh.
TEST(SurfaceReplacement, ThreeReplacementsWithoutAPresentGiveUpAtTheFourth) {
  SurfaceReplacement replacement;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(step_name(begin_replacement(replacement, kT0)), "attempt") << i;
  EXPECT_EQ(step_name(begin_replacement(replacement, kT0)),
            "the window's GPU surface was replaced 3 times without a frame reaching the screen");

  SurfaceReplacement presented;
  for (int i = 0; i < 3; ++i)
    (void)begin_replacement(presented, kT0);
  presented = {};
  EXPECT_EQ(step_name(begin_replacement(presented, kT0)), "attempt");
  EXPECT_EQ(presented.count, 1u);
}

}  // namespace
}  // namespace tarn
