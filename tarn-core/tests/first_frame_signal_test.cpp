#include "tarn-core/first_frame_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarn {
namespace {

using namespace std::chrono_literals;

// A wait ends at its limit while no first frame was shown, as soon as one
// is shown from another thread, and at once from then on.
TEST(FirstFrameSignal, AWaitEndsWhenTheFirstFrameIsShownOrAtItsLimit) {
  EXPECT_FALSE(wait_for_first_frame_shown(10ms));
  std::thread window([] {
    std::this_thread::sleep_for(20ms);
    signal_first_frame_shown();
  });
  EXPECT_TRUE(wait_for_first_frame_shown(30s));
  window.join();
  EXPECT_TRUE(wait_for_first_frame_shown(0ms));
}

}  // namespace
}  // namespace tarn
