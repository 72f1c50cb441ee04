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
