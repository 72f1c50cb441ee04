/*
 * Pins down the bit layout and equality of Length, and the defaults of a newly made FullStyle.
 */
#include "platform/flexgrid/style.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flexgrid {
namespace {

TEST(Length, WordHoldsKindInLowByteAndValueInUpperHalf) {
  struct Case {
    Length length;
    std::uint64_t bits;
  };
  // 12.0f is 0x41400000 as a float, which fills the upper 32 bits, and the low byte 1 marks
  // points. Kinds without a value leave the upper half zero.
  const Case cases[] = {
      {Length::points(12.0f), 0x4140000000000001u},
      {Length::percent(1.0f), 0x3F80000000000005u},
      {Length::auto_(), 0x3u},
      {Length::max_content(), 27u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.length.bits(), c.bits);
    EXPECT_EQ(Length::from_bits(c.bits), c.length);
  }
}

TEST(Length, ComparesValuesAsFloats) {
  EXPECT_EQ(Length::points(0.0f), Length::points(-0.0f));
  // Both sides hold the same bits, yet a NaN never equals itself as a float.
  EXPECT_NE(Length::points(NAN), Length::points(NAN));
  EXPECT_NE(Length::points(1.0f), Length::percent(1.0f));
  // The upper half holds 12.0f here, but auto has no value, so it plays no part in the comparison.
  EXPECT_EQ(Length::auto_(), Length::from_bits(0x4140000000000003u));
}

TEST(FullStyle, DefaultsAreTheCompactDefaults) {
  FullStyle s;
  EXPECT_EQ(s.display, Display::Flex);
  EXPECT_EQ(s.flex_shrink, 1.0f);
  EXPECT_TRUE(s.size.width.is_auto());
  EXPECT_EQ(s.margin.left, Length::points(0));
  EXPECT_FALSE(s.align_self.has_value());
  EXPECT_EQ(s, FullStyle{});
}

}  // namespace
}  // namespace flexgrid
