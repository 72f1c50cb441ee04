/*
 * Checks that clearing a list after reuse frees just the elements nobody else holds and keeps the
 * buffer, and that a wake slot builds a new target on each install.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarn/runtime/motion/release.h"
#include "tarn/runtime/motion/wake_slot.h"

namespace tarn {
namespace {

TEST(ReleaseUnreused, DropsOnlyWhatReuseDidNotMove) {
  std::vector<std::shared_ptr<int>> list;
  std::vector<std::weak_ptr<int>> watch;
  for (int i = 0; i < 10; ++i) {
    list.push_back(std::make_shared<int>(i));
    watch.push_back(list.back());
  }
  // What the reuse moved out of the list lives on in the new tree.
  std::vector<std::shared_ptr<int>> moved{list[7], list[2], list[3], list[4]};
  const std::size_t capacity = list.capacity();
  release_unreused(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), capacity) << "the buffer stays for the next frame";
  std::vector<int> alive;
  for (int i = 0; i < 10; ++i)
    if (!watch[i].expired()) alive.push_back(i);
  EXPECT_EQ(alive, (std::vector<int>{2, 3, 4, 7}));
}

TEST(WakeSlot, InstallWithTheWaitingFlag) {
  int wakes = 0;
  WakeSlot slot;
  slot.install([&] { ++wakes; });
  EXPECT_EQ(slot.flags(), WakeTarget::kClosed) << "not waiting: wakes refused";
  slot.waiting = true;
  // Holding the old target keeps its address in use, so the comparison below cannot be fooled by a
  // new target at the same place.
  const std::shared_ptr<WakeTarget> old = slot.target;
  slot.install([&] { ++wakes; });
  EXPECT_NE(slot.target, old);
  EXPECT_EQ(slot.flags(), 0);
  EXPECT_EQ(wakes, 0) << "nothing was pending";
}

}  // namespace
}  // namespace tarn
