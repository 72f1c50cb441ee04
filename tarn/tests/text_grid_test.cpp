/*
 * Checks how a grid row's base text and the runs laid over it become one string, with a column and
 * a width for each character.
 */
#include "tarn/el/text_grid.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(GridRowText, Rows) {
  struct Case {
    const char* what;
    GridRow row;
    std::string text;
    // Each entry is a column and a width. "W" covers columns 0 and 1, giving {0, 2}, and "c"
    // follows at 2. Of "xy" in one cell, the second character gets width 0.
    std::vector<GridChar> chars;
  } cases[] = {
      {"plain", {"ab", {}}, "ab", {{0, 1}, {1, 1}}},
      {"run past the text",
       {"ab", {{5, 1, "x"}}},
       "ab   x",
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {"wide run covers a column", {"abc", {{0, 2, "W"}}}, "Wc", {{0, 2}, {2, 1}}},
      {"two characters in one cell", {"", {{1, 1, "xy"}}}, " xy", {{0, 1}, {1, 1}, {1, 0}}},
      {"all blank", {"   ", {}}, "", {}},
      {"trailing blanks dropped", {"a b  \u3000", {}}, "a b", {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    GridRowText out = grid_row_text(c.row);
    EXPECT_EQ(out.text, c.text) << c.what;
    EXPECT_EQ(out.chars, c.chars) << c.what;
  }
}

TEST(GridRowTextDeathTest, RunOfWidthZeroStops) {
  EXPECT_DEATH((void)grid_row_text({"a", {{0, 0, "x"}}}), "width 0");
}

}  // namespace
}  // namespace tarn
