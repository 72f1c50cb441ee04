#include "tarn/runtime/tree/path_id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarn {
namespace {

std::string row_path(int row) {
  return "root/#1/row-" + std::to_string(row) + "/#0";
}

// A path keeps the id it was first given, through every growth of the
// table; a path that only starts like another is a path of its own.
TEST(PathIdTable, PathsKeepTheirFirstIdsThroughGrowth) {
  PathIdTable table;
  EXPECT_FALSE(table.find("root"));
  constexpr int kRows = 5000;
  for (int row = 0; row < kRows; ++row) {
    const auto [id, fresh] = table.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
    EXPECT_TRUE(fresh);
    EXPECT_EQ(id, static_cast<std::uint64_t>(row + 1));
  }
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kRows));
  for (int row = 0; row < kRows; ++row)
    EXPECT_EQ(table.find(row_path(row)), static_cast<std::uint64_t>(row + 1)) << row_path(row);
  const auto [again, fresh] = table.try_emplace(row_path(7), 9999);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(again, 8u);
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kRows));
  EXPECT_FALSE(table.find("root/#1/row-7"));
  EXPECT_FALSE(table.find("root/#1/row-7/#0/#0"));
  EXPECT_FALSE(table.find(""));
}

// A table filled again from another list holds that list's paths and ids
// alone, as a map cleared and filled would; room made ahead changes
// nothing it holds.
TEST(PathIdTable, FilledAgainHoldsOnlyTheNewPaths) {
  PathIdTable table;
  table.reserve(3);
  for (int row = 0; row < 100; ++row)
    table.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
  table.reserve(1000);
  EXPECT_EQ(table.find(row_path(42)), 43u);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(row_path(42)));
  struct Case {
    std::string path;
    std::uint64_t id;
  };
  const Case fill[] = {{row_path(3), 0}, {row_path(200), 7}, {"root", 1}, {row_path(3), 9}};
  for (const Case& c : fill)
    table.try_emplace(c.path, c.id);
  EXPECT_EQ(table.size(), 3u);
  const Case want[] = {{row_path(3), 0}, {row_path(200), 7}, {"root", 1}};
  for (const Case& c : want)
    EXPECT_EQ(table.find(c.path), c.id) << c.path << ": the first id a path is given stays";
  EXPECT_FALSE(table.find(row_path(4)));
}

}  // namespace
}  // namespace tarn
