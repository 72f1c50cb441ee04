#include "base/int_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr auto i32_max = std::numeric_limits<int32_t>::max();
constexpr auto i32_min = std::numeric_limits<int32_t>::min();

TEST(IntMath, WrappingMatchesTwosComplement) {
  EXPECT_EQ(base::wrapping_add(i32_max, 1), i32_min);
  EXPECT_EQ(base::wrapping_sub(i32_min, 1), i32_max);
  EXPECT_EQ(base::wrapping_mul(int32_t{0x10000}, int32_t{0x10000}), 0);
  EXPECT_EQ(base::wrapping_neg(i32_min), i32_min);
  EXPECT_EQ(base::wrapping_mul(uint16_t{0xFFFF}, uint16_t{0xFFFF}), uint16_t{1});
  EXPECT_EQ(base::wrapping_add(uint8_t{250}, uint8_t{10}), uint8_t{4});
}

TEST(IntMath, SaturatingClampsAtBothEnds) {
  EXPECT_EQ(base::saturating_add(i32_max, 5), i32_max);
  EXPECT_EQ(base::saturating_add(i32_min, -5), i32_min);
  EXPECT_EQ(base::saturating_sub(i32_min, 1), i32_min);
  EXPECT_EQ(base::saturating_sub(0, i32_min), i32_max);
  EXPECT_EQ(base::saturating_mul(i32_min, -1), i32_max);
  EXPECT_EQ(base::saturating_mul(i32_max, -2), i32_min);
  EXPECT_EQ(base::saturating_sub(uint32_t{3}, uint32_t{5}), 0u);
  EXPECT_EQ(base::saturating_add(uint8_t{200}, uint8_t{100}), uint8_t{255});
  EXPECT_EQ(base::saturating_add(7, 8), 15);
}

TEST(IntMath, SaturatingCast) {
  EXPECT_EQ(base::saturating_cast<uint8_t>(-4), 0);
  EXPECT_EQ(base::saturating_cast<uint8_t>(300), 255);
  EXPECT_EQ(base::saturating_cast<int32_t>(uint64_t{1} << 40), i32_max);
  EXPECT_EQ(base::saturating_cast<int16_t>(int64_t{-70000}), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(base::saturating_cast<int64_t>(12u), 12);
}

}  // namespace
