#include "base/entry_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

using base::EntryIndex;

// Inserts and erases in a long seeded mix, over few keys so that probe runs
// cluster, wrap past the array's end and lose entries from their middle;
// after every step each key finds what a plain map holds for it. Keys are
// counters, hashes and multiples of a large power of two, which a table
// indexed by low bits would pile into one slot.
TEST(EntryIndex, FindsWhatAMapHoldsThroughInsertsAndErases) {
  struct Case {
    const char* keys;
    std::uint64_t (*key)(std::uint32_t);
  };
  const Case cases[] = {
      {"counters", [](std::uint32_t i) { return std::uint64_t{i}; }},
      {"hashes",
       [](std::uint32_t i) { return (std::uint64_t{i} + 1) * std::uint64_t{0xD6E8FEB86659FD93}; }},
      {"high bits", [](std::uint32_t i) { return std::uint64_t{i} << 40; }},
  };
  for (const Case& c : cases) {
    EntryIndex<int> index;
    std::unordered_map<std::uint64_t, int> map;
    std::mt19937 random(7);
    constexpr std::uint32_t kKeys = 96;
    for (int step = 0; step < 6000; ++step) {
      const std::uint64_t key = c.key(random() % kKeys);
      if (map.contains(key)) {
        index.erase(key);
        map.erase(key);
      } else {
        index.insert(key, &map[key]);
      }
      for (std::uint32_t k = 0; k < kKeys; ++k) {
        const auto it = map.find(c.key(k));
        ASSERT_EQ(index.find(c.key(k)), it == map.end() ? nullptr : &it->second)
            << c.keys << ", step " << step << ", key " << k;
      }
      ASSERT_EQ(index.size(), map.size()) << c.keys << ", step " << step;
    }
    index.clear();
    EXPECT_EQ(index.find(c.key(0)), nullptr) << c.keys;
    index.erase(c.key(0));
    EXPECT_EQ(index.size(), 0u) << c.keys;
  }
}

}  // namespace
