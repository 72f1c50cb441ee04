/*
 * Checks which two texels a backdrop sample reads and how they are weighted, then checks that the
 * five-tap and three-tap rows are built from such samples around each target texel's centre.
 */
#include "tarn/render/backdrop_taps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace tarn {
namespace {

TEST(BackdropSample, HeldToTheRangeAndTheTexels) {
  struct Case {
    const char* what;
    float position;
    SampleAxis axis;
    BackdropSample sample;
  };
  // The position is held to the axis range, then becomes position × size - 0.5: 0.9 is held to
  // 0.75, and 0.75 × 4 - 0.5 = 2.5 gives texels 2 and 3 at weight 0.5.
  const Case cases[] = {
      {"held at 0: floor(-0.5) is -1, held to 0", -1, {4, 0, 1}, {0, 0, 0.5f}},
      {"between centres", 0.5f, {4, 0, 1}, {1, 2, 0.5f}},
      {"on a centre", 0.375f, {4, 0, 1}, {1, 2, 0}},
      {"the last texel", 1, {4, 0, 1}, {3, 3, 0.5f}},
      {"held to the range", 0.9f, {4, 0.25f, 0.75f}, {2, 3, 0.5f}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(backdrop_sample(c.position, c.axis), c.sample) << c.what;
  // Both indexes must stay inside the texels for NaN; the weight is not compared.
  const BackdropSample nan = backdrop_sample(NAN, {4, 0, 1});
  EXPECT_EQ(nan.lower, 0u);
  EXPECT_EQ(nan.upper, 0u);
}

TEST(BackdropTaps, FiveTapsAroundEachTexelCentre) {
  const SampleAxis axis{8, 0, 1};
  const std::array<float, 5> offsets{-2, -1, 0, 1, 2};
  // The end is excluded, so 1 to 3 gives rows for texels 1 and 2 of 4. Row 0 is centred on 1.5 / 4
  // = 0.375, which is 2.5 on the 8-texel axis.
  const std::vector<TapRow5> rows = backdrop_taps_five(1, 3, 4, offsets, 0.125f, axis);
  ASSERT_EQ(rows.size(), 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    const float t = (static_cast<float>(k + 1) + 0.5f) / 4;
    for (size_t j = 0; j < 5; ++j)
      EXPECT_EQ(rows[k].taps[j], backdrop_sample(t + offsets[j] * 0.125f, axis));
  }
  EXPECT_EQ(rows[0].taps[2], (BackdropSample{2, 3, 0.5f}));
}

TEST(BackdropTaps, ThreeTapsAndTheCentreAcross) {
  const SampleAxis along{8, 0, 1};
  // Equal bounds pin the position to 0.5, halfway between the two texels.
  const SampleAxis across{2, 0.5f, 0.5f};
  const std::vector<TapRow3> rows = backdrop_taps_three(0, 2, 2, 0.125f, along, across);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].taps[0], backdrop_sample(0.625f, along));
  EXPECT_EQ(rows[1].taps[1], backdrop_sample(0.75f, along));
  EXPECT_EQ(rows[1].taps[2], backdrop_sample(0.875f, along));
  EXPECT_EQ(rows[1].across, (BackdropSample{0, 1, 0.5f}));
}

}  // namespace
}  // namespace tarn
