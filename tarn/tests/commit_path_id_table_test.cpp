#include "tarn/runtime/commit/path_id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarn::commit {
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

}  // namespace
}  // namespace tarn::commit
