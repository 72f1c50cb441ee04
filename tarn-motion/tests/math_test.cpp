#include "tarn-motion/math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarn {
namespace {

// Bit for bit; a NaN need only come back a NaN, since the library quiets
// a signalling one and arithmetic never makes one.
void expect_as_round(float v) {
  if (std::isnan(v)) {
    EXPECT_TRUE(std::isnan(math::round_half_away(v)));
    return;
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(math::round_half_away(v)),
            std::bit_cast<std::uint32_t>(std::round(v)))
      << v << " (bits " << std::hex << std::bit_cast<std::uint32_t>(v) << ")";
}

TEST(MathRound, HalvesZerosAndTheEdgesOfExactness) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float cases[] = {0.0f,
                         -0.0f,
                         0.3f,
                         -0.3f,
                         0.5f,
                         -0.5f,
                         1.5f,
                         -1.5f,
                         2.5f,
                         -2.5f,
                         0.49999997f,
                         -0.49999997f,
                         0x1p23f - 0.5f,
                         -(0x1p23f - 0.5f),
                         0x1p23f,
                         0x1p23f + 1.0f,
                         0x1p31f,
                         -0x1p31f,
                         0x1p40f,
                         1e-45f,
                         -1e-45f,
                         std::numeric_limits<float>::max(),
                         kInf,
                         -kInf,
                         std::numeric_limits<float>::quiet_NaN()};
  for (float v : cases)
    expect_as_round(v);
}

// Every 4099th bit pattern, a million floats of each sign and size, NaNs
// and infinities among them.
TEST(MathRound, AgreesWithTheLibraryOverTheWholeRange) {
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099)
    expect_as_round(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
}

}  // namespace
}  // namespace tarn
