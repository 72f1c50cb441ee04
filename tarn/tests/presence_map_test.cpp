#include "tarn/runtime/motion/presence_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tarn {
namespace {

std::map<std::uint64_t, PresenceState> contents(const PresenceMap& map) {
  std::map<std::uint64_t, PresenceState> out;
  for (const auto& [id, state] : map)
    out.emplace(id, state);
  return out;
}

// Every removal, one by one or by a test, leaves each remaining id finding
// its own state, and counts as a change only when it removed something.
TEST(PresenceMap, RemovalsKeepTheOthersFound) {
  PresenceMap map;
  std::map<std::uint64_t, PresenceState> expected;
  for (std::uint64_t id = 1; id <= 12; ++id) {
    const PresenceState state = id % 3 == 0 ? PresenceState::Exiting : PresenceState::Present;
    map[id] = state;
    expected[id] = state;
  }
  // An id past the dense range lives beside the others.
  map[std::uint64_t{1} << 40] = PresenceState::Exiting;
  expected[std::uint64_t{1} << 40] = PresenceState::Exiting;

  const std::uint64_t before = map.changes();
  EXPECT_EQ(map.erase(99), 0u);
  EXPECT_EQ(map.changes(), before);
  for (const std::uint64_t id : {std::uint64_t{1}, std::uint64_t{12}, std::uint64_t{5}}) {
    EXPECT_EQ(map.erase(id), 1u);
    expected.erase(id);
  }
  EXPECT_EQ(map.changes(), before + 3);
  EXPECT_EQ(contents(map), expected);

  const std::size_t erased =
      map.erase_if([](const auto& entry) { return entry.second == PresenceState::Exiting; });
  std::erase_if(expected, [](const auto& entry) { return entry.second == PresenceState::Exiting; });
  EXPECT_EQ(erased, 4u);
  EXPECT_EQ(contents(map), expected);
  EXPECT_EQ(map.size(), expected.size());
  for (const auto& [id, state] : expected) {
    ASSERT_TRUE(map.contains(id)) << id;
    EXPECT_EQ(map.find(id)->second, state) << id;
  }
  EXPECT_FALSE(map.contains(3));
  EXPECT_EQ(map.find(3), map.end());

  // A test that removes nothing is no change.
  const std::uint64_t settled = map.changes();
  EXPECT_EQ(map.erase_if([](const auto&) { return false; }), 0u);
  EXPECT_EQ(map.changes(), settled);
  EXPECT_EQ(contents(map), expected);
}

}  // namespace
}  // namespace tarn
