/*
 * Checks that each install makes a new target, closed unless waiting was set beforehand, and that
 * installing does not itself call the callback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tarn/runtime/motion/wake_slot.h"

namespace tarn {
namespace {

TEST(WakeSlot, InstallWithTheWaitingFlag) {
  int wakes = 0;
  WakeSlot slot;
  slot.install([&] { ++wakes; });
  EXPECT_EQ(slot.flags(), WakeTarget::kClosed) << "not waiting: wakes refused";
  slot.waiting = true;
  const std::shared_ptr<WakeTarget> old = slot.target;
  slot.install([&] { ++wakes; });
  EXPECT_NE(slot.target, old);
  EXPECT_EQ(slot.flags(), 0);
  EXPECT_EQ(wakes, 0) << "nothing was pending";
}

}  // namespace
}  // namespace tarn
