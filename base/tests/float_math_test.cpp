/*
 * Checks the float helpers against written cases, and the rounding also against std::round over a
 * million seeded bit patterns.
 */
#include "base/float_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

TEST(FloatMath, Clamp01HoldsToTheUnitRangeAndDropsNaN) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    float expected;
  };
  const Case cases[] = {{0.25f, 0.25f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {inf, 1.0f},
                        {-inf, 0.0f},   {nan, 0.0f},   {1.0f, 1.0f}};
  for (const Case& c : cases)
    EXPECT_EQ(base::clamp01(c.value), c.expected) << c.value;
  // A negative zero stays itself, as std::clamp leaves it.
  EXPECT_TRUE(std::signbit(base::clamp01(-0.0f)));
}

TEST(FloatMath, LerpReachesBothEnds) {
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 0.0f), 2.0f);
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 1.0f), 6.0f);
  EXPECT_EQ(base::lerp(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_EQ(base::lerp(6.0f, 2.0f, 0.5f), 4.0f);
}

}  // namespace

namespace {

// Ordinary equality takes -0.0f and 0.0f as the same, which would hide a lost sign: -0.3f must
// round to -0.0f.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

TEST(FloatMath, RoundHalfAwayIsTheLibrarysRound) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  // 0.49999997f is the float just below 0.5; adding 0.5 to it gives 1.0f after rounding, so adding
  // and truncating would wrongly yield 1. From 8388608, which is 2^23, every float is whole and
  // must come back unchanged.
  const float edges[] = {0.0f,        -0.0f,       0.5f,       -0.5f,       1.5f,        -2.5f,
                         0.49999997f, -0.4999999f, 2.4999998f, 8388607.5f,  -8388607.5f, 8388608.0f,
                         16777217.0f, 1e30f,       -1e30f,     inf,         -inf,        1e-45f,
                         -1e-45f,     0.3f,        -0.3f,      1.0f - 1e-7f};
  for (const float v : edges)
    EXPECT_TRUE(same_bits(base::round_half_away(v), std::round(v))) << v;
  EXPECT_TRUE(std::isnan(base::round_half_away(nan)));
  // Every exponent, by random bit patterns.
  std::mt19937 bits(7);
  // The fixed seed repeats the same values on each run, and the ASSERT stops at the first mismatch
  // instead of printing thousands.
  for (int i = 0; i < 1'000'000; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
    if (std::isnan(v)) continue;
    ASSERT_TRUE(same_bits(base::round_half_away(v), std::round(v))) << v;
  }
}

}  // namespace
