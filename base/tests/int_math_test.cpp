/*
 * Checks integer arithmetic that wraps or saturates, and casts that pin to the target's range.
 * Most cases sit at or just past a type's limits, where plain C++ signed arithmetic or float
 * conversion would be undefined.
 */
#include "base/int_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr auto i32_max = std::numeric_limits<int32_t>::max();
constexpr auto i32_min = std::numeric_limits<int32_t>::min();

TEST(IntMath, WrappingMatchesTwosComplement) {
  EXPECT_EQ(base::wrapping_add(i32_max, 1), i32_min);
  EXPECT_EQ(base::wrapping_sub(i32_min, 1), i32_max);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(base::wrapping_mul(int32_t{0x10000}, int32_t{0x10000}), 0);
  // +2^31 doesn't fit in an int32_t, so the negation wraps back to the minimum.
  EXPECT_EQ(base::wrapping_neg(i32_min), i32_min);
  // Two uint16_t operands promote to int, and 65535 * 65535 overflows a 32-bit int, so the helper
  // can't simply multiply them. Modulo 2^16 each factor is -1, which gives 1.
  EXPECT_EQ(base::wrapping_mul(uint16_t{0xFFFF}, uint16_t{0xFFFF}), uint16_t{1});
  EXPECT_EQ(base::wrapping_add(uint8_t{250}, uint8_t{10}), uint8_t{4});
}

TEST(IntMath, SaturatingClampsAtBothEnds) {
  EXPECT_EQ(base::saturating_add(i32_max, 5), i32_max);
  EXPECT_EQ(base::saturating_add(i32_min, -5), i32_min);
  EXPECT_EQ(base::saturating_sub(i32_min, 1), i32_min);
  // The true result, 2^31, is one above the maximum.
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

// Float conversions as pixel bounds, atlas rows and image indices take them:
// truncated toward zero, NaN as 0, out-of-range values pinned to the nearer end.
TEST(IntMath, SaturatingCastFromFloat) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    int32_t i32;
    uint32_t u32;
  };
  // Floats just below 2^31 are 128 apart and those just above it 256. The int32_t maximum itself
  // has no float and rounds up to 2^31, so a check that value is not above float(max) would let
  // 2^31 through.
  const Case cases[] = {
      {0.0f, 0, 0u},
      {-0.0f, 0, 0u},
      {2.9f, 2, 2u},
      {-2.9f, -2, 0u},
      {-0.5f, 0, 0u},
      {nan, 0, 0u},
      {-nan, 0, 0u},
      {inf, i32_max, UINT32_MAX},
      {-inf, i32_min, 0u},
      {2147483520.0f, 2147483520, 2147483520u},  // the largest float below 2^31
      {2147483648.0f, i32_max, 2147483648u},
      {-2147483648.0f, i32_min, 0u},
      {-2147483904.0f, i32_min, 0u},  // the next float below -2^31
      {4294967040.0f, i32_max, 4294967040u},
      {4294967296.0f, i32_max, UINT32_MAX},
      {3e38f, i32_max, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::saturating_cast<int32_t>(c.value), c.i32) << c.value;
    EXPECT_EQ(base::saturating_cast<uint32_t>(c.value), c.u32) << c.value;
  }
}

TEST(IntMath, SaturatingCastFromDoubleKeepsTheExactEnds) {
  // The fraction is dropped before the range matters: -2147483648.9 truncates to exactly the
  // minimum, while 2^64 in the fourth case is one past the largest uint64_t.
  EXPECT_EQ(base::saturating_cast<int32_t>(2147483647.9), i32_max);
  EXPECT_EQ(base::saturating_cast<int32_t>(-2147483648.9), i32_min);
  EXPECT_EQ(base::saturating_cast<int32_t>(-2147483647.9), -2147483647);
  EXPECT_EQ(base::saturating_cast<uint64_t>(18446744073709551616.0), UINT64_MAX);
  EXPECT_EQ(base::saturating_cast<uint64_t>(std::nan("")), 0u);
  EXPECT_EQ(base::saturating_cast<int64_t>(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(base::saturating_cast<uint16_t>(65535.9f), 65535);
  EXPECT_EQ(base::saturating_cast<uint16_t>(70000.0f), 65535);
}

}  // namespace
