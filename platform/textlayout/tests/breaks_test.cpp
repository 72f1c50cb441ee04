#include "platform/textlayout/breaks.h"

#include <gtest/gtest.h>

namespace textlayout {
namespace {

TEST(WordBreaksInside, MovedByBaseAndStrictlyInside) {
  const std::vector<uint32_t> breaks{0, 2, 5, 7, 9};
  // A run at 10..19 of a longer text: its start and end are no breaks.
  EXPECT_EQ(word_breaks_inside(breaks, 10, 10, 19), (std::vector<uint32_t>{12, 15, 17}));
  EXPECT_EQ(word_breaks_inside(breaks, 0, 2, 9), (std::vector<uint32_t>{5, 7}));
  EXPECT_TRUE(word_breaks_inside(breaks, 0, 4, 5).empty());
  EXPECT_TRUE(word_breaks_inside({}, 3, 0, 100).empty());
}

}  // namespace
}  // namespace textlayout
