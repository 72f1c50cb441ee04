#include <gtest/gtest.h>

#include <cstddef>

#include "src/app/update.h"
#include "src/tests/app_fixture.h"
#include "tarn/states/handler_cx.h"

namespace morvex {
namespace {

using app_testing::AppTest;

class UpdateTimerTest : public AppTest {};

// The update runs on every frame. A burst of frames (a click's motion)
// leaves one update timer waiting, not one a frame: each of those would
// wake a frame of its own a second later, which asks the next, and the
// window would never sleep again.
TEST_F(UpdateTimerTest, OneUpdateTimerWaitsAtATime) {
  AppState state = offline();
  std::size_t asked = 0;
  const auto frame = [&](double clock) {
    tarn::HandlerCx cx;
    (void)app_update(state, clock, cx);
    asked += cx.timers.size();
  };
  for (int i = 0; i < 60; ++i)
    frame(10.0 + i / 60.0);
  EXPECT_EQ(asked, 1u) << "sixty frames within the second";
  frame(11.0);
  EXPECT_EQ(asked, 2u) << "the timer fell due: the next one is asked";
  frame(11.5);
  EXPECT_EQ(asked, 2u);
}

}  // namespace
}  // namespace morvex
