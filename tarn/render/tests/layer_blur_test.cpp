/*
 * Checks how a layer blur is planned: whether it runs at full or reduced size, and the numbers
 * each pass is given. `layer_blur_shape` picks the mode and reduced size from the layer's size and
 * sigma, and `blur_pass_uniforms` turns that shape and a pass index into uniforms. A reduced blur
 * runs prefilter, horizontal, vertical and upsample as passes 0 to 3.
 */
#include "tarn/render/layer_blur.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

struct BlurCase {
  std::string name;
  float width;
  float height;
  float sigma;
  LayerBlurMode mode;
  float reduced_width;
  float reduced_height;
  // The pass whose taps are checked: the first Gaussian pass.
  std::uint32_t pass;
  std::uint32_t entries;
};

TEST(LayerBlur, ShapesAndTapsFollowSigmaAndSize) {
  // Reduced sizes round up: 100 / 8 = 12.5 becomes 13. The layer one pixel wide cannot get
  // narrower, so its horizontal pass keeps the large sigma and takes 97 entries against 14.
  // Reduced cases check pass 1 because pass 0 is the prefilter.
  const BlurCase cases[] = {
      {"a sigma too small to see copies the layer", 100, 100, 0.0005f, LayerBlurMode::Full, 0, 0, 0,
       1},
      {"sigma 0.5", 100, 100, 0.5f, LayerBlurMode::Full, 0, 0, 0, 2},
      {"sigma 3 stays at full size", 100, 100, 3.0f, LayerBlurMode::Full, 0, 0, 0, 6},
      {"sigma 3.5 reduces to 86", 100, 100, 3.5f, LayerBlurMode::Reduced, 86, 86, 1, 6},
      {"sigma 6 halves", 100, 100, 6.0f, LayerBlurMode::Reduced, 50, 50, 1, 6},
      {"sigma 64 reduces by 8", 100, 100, 64.0f, LayerBlurMode::Reduced, 13, 13, 1, 14},
      {"one pixel wide at sigma 64", 1, 100, 64.0f, LayerBlurMode::Reduced, 1, 13, 1, 97},
  };
  for (const BlurCase& c : cases) {
    const BlurShape shape = layer_blur_shape(c.width, c.height, c.sigma);
    EXPECT_EQ(shape.mode, c.mode) << c.name;
    EXPECT_EQ(shape.reduced_width, c.reduced_width) << c.name;
    EXPECT_EQ(shape.reduced_height, c.reduced_height) << c.name;
    const GaussianUniforms u = blur_pass_uniforms(shape, c.width, c.height, c.pass);
    EXPECT_EQ(u.config[3], static_cast<float>(c.entries)) << c.name;
    // The centre and both sides of every pair weigh one in all.
    float total = u.taps[0][1];
    // Entry 0 is the centre and counts once; the others stand for both sides and count twice.
    for (std::uint32_t t = 1; t < c.entries; ++t)
      total += 2.0f * u.taps[t][1];
    EXPECT_NEAR(total, 1.0f, 1e-5f) << c.name;
    for (std::size_t t = c.entries; t < kGaussianTapEntries; ++t)
      EXPECT_EQ(u.taps[t][1], 0.0f) << c.name;
  }
}

TEST(LayerBlur, ReducedPassesMapBetweenTheSizes) {
  const BlurShape shape = layer_blur_shape(100, 100, 6.0f);
  const GaussianUniforms prefilter = blur_pass_uniforms(shape, 100, 100, 0);
  // The last value is compared with itself, which leaves the tap count unchecked here.
  EXPECT_EQ(prefilter.config, (std::array<float, 4>{100, 100, 2, prefilter.config[3]}));
  // The mapping is the size read over the size written: 100 / 50 = 2 here, 50 / 50 = 1 between the
  // Gaussian passes and 50 / 100 = 0.5 for the upsample.
  EXPECT_EQ(prefilter.mapping, (std::array<float, 4>{2, 2, 0, 0}));
  const GaussianUniforms vertical = blur_pass_uniforms(shape, 100, 100, 2);
  EXPECT_EQ(vertical.config[0], 50.0f);
  EXPECT_EQ(vertical.config[2], 1.0f);
  EXPECT_EQ(vertical.mapping, (std::array<float, 4>{1, 1, 0, 0}));
  const GaussianUniforms upsample = blur_pass_uniforms(shape, 100, 100, 3);
  EXPECT_EQ(upsample.config[2], 3.0f);
  EXPECT_EQ(upsample.mapping, (std::array<float, 4>{0.5f, 0.5f, 0, 0}));
  // Sigma 6 over a scale of 2 leaves an effective sigma of about 2.969.
  const GaussianUniforms horizontal = blur_pass_uniforms(shape, 100, 100, 1);
  // The same count as sigma 3 at full size.
  EXPECT_EQ(horizontal.config[3], 6.0f);
}

}  // namespace
}  // namespace tarn
