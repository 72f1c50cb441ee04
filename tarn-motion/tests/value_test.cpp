/*
 * Checks the colour conversions between sRGB, linear light and premultiplied Oklab lanes, and the
 * duration rules of MotionSpec. Colours are compared within small tolerances, while alpha and the
 * special cases are mostly exact.
 */
#include "tarn-motion/value.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ColorEncoding, PremulOklabToSrgb) {
  // An alpha equal to the 1e-6 cutoff already counts as transparent, so the colour lanes are never
  // divided by it.
  const float faint[] = {0.3f, 0.1f, 0.1f, 1e-6f};
  EXPECT_EQ(premul_oklab_to_srgb(faint), (std::array<float, 4>{0, 0, 0, 0}));
  auto lab = srgb_to_oklab(0.2f, 0.4f, 0.6f);
  // All lanes carry the factor 1.25, which the division by alpha removes again; only alpha itself
  // is capped at 1.
  const float over[] = {lab[0] * 1.25f, lab[1] * 1.25f, lab[2] * 1.25f, 1.25f};
  auto c = premul_oklab_to_srgb(over);
  EXPECT_EQ(c[3], 1.0f);
  EXPECT_NEAR(c[0], 0.2f, 1e-5);
  EXPECT_NEAR(c[1], 0.4f, 1e-5);
  EXPECT_NEAR(c[2], 0.6f, 1e-5);
  // Out of gamut lanes come back clamped per channel.
  const float wild[] = {1.5f, 0.9f, 0.0f, 1.0f};
  for (float ch : premul_oklab_to_srgb(wild)) {
    EXPECT_GE(ch, 0.0f);
    EXPECT_LE(ch, 1.0f);
  }
}

TEST(ColorEncoding, RoundTripsOpaqueColours) {
  // 0.03 and 0.04 lie below the 0.04045 threshold of the sRGB curve and 0.2 above it, so both its
  // linear and its power piece are covered.
  const float samples[] = {0.0f, 0.03f, 0.04f, 0.2f, 0.5f, 0.77f, 1.0f};
  for (float r : samples) {
    for (float g : samples) {
      for (float b : {0.0f, 0.04f, 0.9f}) {
        auto lab = srgb_to_oklab(r, g, b);
        const float lanes[] = {lab[0], lab[1], lab[2], 1.0f};
        auto back = premul_oklab_to_srgb(lanes);
        EXPECT_NEAR(back[0], r, 2e-5);
        EXPECT_NEAR(back[1], g, 2e-5);
        EXPECT_NEAR(back[2], b, 2e-5);
      }
    }
  }
}

TEST(ColorEncoding, LinearColourLanes) {
  auto red = encode_color({1, 0, 0, 1});
  EXPECT_NEAR(red[0], 0.6280f, 1e-4);
  EXPECT_NEAR(red[1], 0.2249f, 1e-4);
  EXPECT_NEAR(red[2], 0.1258f, 1e-4);
  EXPECT_EQ(red[3], 1.0f);
  auto half = encode_color({1, 0, 0, 0.5f});
  EXPECT_FLOAT_EQ(half[0], red[0] * 0.5f);
  EXPECT_EQ(half[3], 0.5f);
  Color back = premul_oklab_to_linear_srgb(half);
  EXPECT_NEAR(back.r, 1.0f, 1e-5);
  EXPECT_NEAR(back.g, 0.0f, 1e-5);
  EXPECT_EQ(back.a, 0.5f);
}

TEST(MotionSpecValue, NominalDurationAndJumpConvention) {
  EXPECT_EQ(MotionSpec::spring_or_jump(1e-6f, 0).kind, MotionSpecKind::Jump);
  EXPECT_EQ(MotionSpec::spring_or_jump(1e-6f, 0.1f).kind, MotionSpecKind::Spring);
  EXPECT_EQ(MotionSpec::spring_or_jump(1e-6f, 0).nominal_duration(), 0.0f);
  // A zero rate is raised to 0.001, which gives 1 / 0.001 = 1000 s.
  EXPECT_FLOAT_EQ(MotionSpec::decay(0).nominal_duration(), 1000.0f);
  EXPECT_EQ(MotionSpec::eased(0.3f, {}).nominal_duration(), 0.3f);
  EXPECT_EQ(MotionSpec::cubic(0.7f, 2).nominal_duration(), 0.7f);
}

}  // namespace
}  // namespace tarn
