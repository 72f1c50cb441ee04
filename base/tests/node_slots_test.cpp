#include "base/node_slots.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using base::NodeSlots;

// A table given room holds nothing more: every id in the room is absent
// until set, and what was set before stands.
TEST(NodeSlots, ReservedRoomHoldsNothing) {
  NodeSlots slots;
  slots.set(3, 30);
  slots.reserve(1000);
  EXPECT_GE(slots.room(), 1000u);
  for (const std::uint64_t id : {0u, 1u, 4u, 500u, 999u})
    EXPECT_EQ(slots.find(id), NodeSlots::kNoSlot) << id;
  EXPECT_EQ(slots.find(3), 30u);
  slots.set(999, 7);
  EXPECT_EQ(slots.find(999), 7u);
  slots.erase(999);
  EXPECT_EQ(slots.find(999), NodeSlots::kNoSlot);
}

// A run of ids has a first slot only when every id of it holds the slot
// after the one before it.
TEST(NodeSlots, RunStartNeedsFollowingSlots) {
  NodeSlots slots;
  for (std::uint64_t id = 1; id <= 6; ++id)
    slots.set(id, static_cast<std::uint32_t>(id + 9));
  slots.set(4, 3);
  slots.set(8, 17);
  struct Case {
    const char* what;
    std::uint64_t first;
    std::uint64_t count;
    std::uint32_t start;
  };
  const Case cases[] = {
      {"slots 10, 11, 12", 1, 3, 10},
      {"slots 14, 15", 5, 2, 14},
      {"one id", 4, 1, 3},
      {"slot 12, then 3", 3, 2, NodeSlots::kNoSlot},
      {"id 7 holds no slot", 6, 3, NodeSlots::kNoSlot},
      {"id 0 holds no slot", 0, 2, NodeSlots::kNoSlot},
      {"no id", 1, 0, NodeSlots::kNoSlot},
      {"past the room", 8, std::uint64_t{1} << 30, NodeSlots::kNoSlot},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slots.run_start(c.first, c.count), c.start) << c.what;
}

// Room never shrinks, and an id past the dense range still goes to the
// map whatever room was asked for.
TEST(NodeSlots, ReserveNeitherShrinksNorPassesTheDenseRange) {
  NodeSlots slots;
  slots.reserve(64);
  const std::uint64_t room = slots.room();
  slots.reserve(8);
  EXPECT_EQ(slots.room(), room);

  const std::uint64_t far = std::uint64_t{1} << 40;
  slots.reserve(far + 1);
  EXPECT_LT(slots.room(), far);
  slots.set(far, 5);
  EXPECT_EQ(slots.find(far), 5u);
  EXPECT_EQ(slots.find(far - 1), NodeSlots::kNoSlot);
}

}  // namespace
