#include "tarn/runtime/tree/node_id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tarn {
namespace {

// An id far past the ids handed out in order, as a hashed id would be.
constexpr std::uint64_t kFarId = std::uint64_t{1} << 40;

// The first index an id is given stays, as with a map's emplace; a set
// replaces it, as a map's assignment would; each id counts once, near and
// far ones alike.
TEST(NodeIdTable, KeepsFirstIndexUnlessSetAgain) {
  NodeIdTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.find(1));
  struct Step {
    std::uint64_t id;
    std::uint32_t index;
    bool replace;
  };
  const Step steps[] = {{1, 0, false},     {5000, 1, false}, {kFarId, 2, false}, {1, 9, false},
                        {kFarId, 7, true}, {3, 4, true},     {3, 5, false}};
  for (const Step& s : steps) {
    if (s.replace) {
      table.set(s.id, s.index);
    } else {
      table.try_set(s.id, s.index);
    }
  }
  struct Want {
    std::uint64_t id;
    std::optional<std::uint32_t> index;
  };
  const Want want[] = {{1, 0},           {5000, 1},         {kFarId, 7},
                       {3, 4},           {2, std::nullopt}, {kFarId + 1, std::nullopt},
                       {0, std::nullopt}};
  for (const Want& w : want) {
    EXPECT_EQ(table.find(w.id), w.index) << w.id;
    EXPECT_EQ(table.contains(w.id), w.index.has_value()) << w.id;
  }
  EXPECT_EQ(table.at(5000), 1u);
  EXPECT_EQ(table.size(), 4u);
  EXPECT_FALSE(table.try_set(5000, 3));
  EXPECT_TRUE(table.try_set(2, 3));
  EXPECT_EQ(table.size(), 5u);
}

// A table filled again holds the new list's ids alone; two tables that
// hold the same ids at the same indexes are equal whatever order they
// were filled in.
TEST(NodeIdTable, FilledAgainHoldsOnlyTheNewIds) {
  NodeIdTable table;
  table.reserve(100, 101);
  for (std::uint32_t i = 0; i < 100; ++i)
    table.try_set(i + 1, i);
  table.try_set(kFarId, 100);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(42));
  EXPECT_FALSE(table.contains(kFarId));
  table.try_set(7, 0);
  table.try_set(kFarId, 1);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.find(7), 0u);
  EXPECT_EQ(table.find(kFarId), 1u);

  NodeIdTable other;
  other.try_set(kFarId, 1);
  other.try_set(7, 0);
  EXPECT_EQ(table, other);
  other.set(7, 2);
  EXPECT_FALSE(table == other);
  other.set(7, 0);
  other.try_set(8, 3);
  EXPECT_FALSE(table == other);
}

}  // namespace
}  // namespace tarn
