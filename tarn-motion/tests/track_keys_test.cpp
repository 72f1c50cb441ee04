#include "tarn-motion/store/track_keys.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// An id from the runtime's counter and one past the dense range, as a
// hashed or test-made id would be.
constexpr NodeId kTreeIds[] = {3, NodeId{1} << 40};

TEST(TrackKeys, AnOwnersKeysLeaveInAnyOrder) {
  for (const NodeId owner : kTreeIds) {
    TrackKeys keys;
    for (PropId prop = 0; prop < 4; ++prop)
      keys.set(owner, prop, 10u + prop);
    keys.set(owner + 1, 2, 99);
    keys.set(owner, 1, 21);
    EXPECT_EQ(keys.find(owner, 1), 21u) << "a key set again takes the new track";

    keys.erase(owner, 2);  // from the middle of the chain
    keys.erase(owner, 3);  // its head, the key set last
    keys.erase(owner, 0);  // its end
    keys.erase(owner, 7);  // absent
    EXPECT_EQ(keys.find(owner, 0), kNone) << owner;
    EXPECT_EQ(keys.find(owner, 1), 21u) << owner;
    EXPECT_EQ(keys.find(owner, 2), kNone) << owner;
    EXPECT_EQ(keys.find(owner, 3), kNone) << owner;
    EXPECT_EQ(keys.find(owner + 1, 2), 99u) << "another owner's key stays";

    keys.erase(owner, 1);
    EXPECT_EQ(keys.find(owner, 1), kNone);
    keys.set(owner, 5, 50);
    keys.set(owner, 6, 60);
    EXPECT_EQ(keys.find(owner, 5), 50u) << "freed entries serve again";
    EXPECT_EQ(keys.find(owner, 6), 60u);
    EXPECT_EQ(keys.find(owner + 1, 2), 99u);
  }
}

}  // namespace
}  // namespace tarn
