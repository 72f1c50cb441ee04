/*
 * Checks picture comparison at two levels: two images in memory under a tolerance, and an image
 * against a PNG reference on disk. Inputs are small uniform grey pictures with at most one channel
 * byte changed, so each verdict can be worked out by hand. The file tests also cover the pictures
 * written on a mismatch and the environment variables that decide whether a reference is
 * rewritten.
 */
#include "testing/png_compare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tarn-image/png/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace testing {
namespace {

tarn::RgbaImage grey(uint32_t w, uint32_t h, uint8_t value) {
  tarn::RgbaImage image{.width = w, .height = h, .premultiplied = false, .pixels = {}};
  for (uint32_t i = 0; i < w * h; ++i)
    image.pixels.insert(image.pixels.end(), {value, value, value, 255});
  return image;
}

TEST(PngCompare, ToleranceAndAllowedCount) {
  const tarn::RgbaImage base = grey(4, 4, 100);
  tarn::RgbaImage near = base;
  // Red of the first pixel is off by 2: inside a channel tolerance of 2, outside 1.
  near.pixels[0] = 102;
  tarn::RgbaImage one_off = base;
  // Byte 4 * 5 + 2 = 22 is the blue of pixel 5. Its difference of 10 just exceeds a tolerance of
  // 9, and passes under 2 only because one pixel may differ.
  one_off.pixels[4 * 5 + 2] = 110;
  struct Case {
    const tarn::RgbaImage* actual;
    PngTolerance tolerance;
    bool matches;
  } cases[] = {
      {&base, {}, true},
      {&near, {.channel = 2, .pixels = 0}, true},
      {&near, {.channel = 1, .pixels = 0}, false},
      {&one_off, {.channel = 2, .pixels = 1}, true},
      {&one_off, {.channel = 9, .pixels = 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bool(pictures_match(*c.actual, base, c.tolerance)), c.matches)
        << int{c.tolerance.channel} << " " << c.tolerance.pixels;
  }
  // The shared pixels are all equal here, so only the height can make the match fail.
  EXPECT_FALSE(pictures_match(grey(4, 3, 100), base, {}));
}

TEST(PngCompare, MismatchWritesActualAndDiffPictures) {
  ScopedEnv update("MORVEX_UPDATE_REFERENCES", std::nullopt);
  TempFolder folder;
  const auto reference = folder.path() / "one_pixel.png";
  ASSERT_TRUE(tarn::write_png_file(grey(3, 3, 50), reference).has_value());
  tarn::RgbaImage changed = grey(3, 3, 50);
  // Byte 16 is the red of pixel 4, the centre of the 3 by 3 picture.
  changed.pixels[4 * 4] = 60;
  // Pictures left by an earlier run would satisfy the reads below even if this comparison wrote
  // none.
  std::filesystem::remove(png_failure_folder() / "one_pixel-actual.png");
  std::filesystem::remove(png_failure_folder() / "one_pixel-diff.png");

  const AssertionResult result = matches_png_reference(changed, reference, {.channel = 2});
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("one_pixel-actual.png"), std::string::npos) << message;
  EXPECT_NE(message.find("one_pixel-diff.png"), std::string::npos) << message;
  auto actual = tarn::read_png_file(png_failure_folder() / "one_pixel-actual.png");
  ASSERT_TRUE(actual.has_value());
  EXPECT_EQ(actual->pixels, changed.pixels);
  auto diff = tarn::read_png_file(png_failure_folder() / "one_pixel-diff.png");
  ASSERT_TRUE(diff.has_value());
  EXPECT_GE(diff->pixels[4 * 4], 128);
  EXPECT_EQ(diff->pixels[0], 0);
  EXPECT_TRUE(matches_png_reference(grey(3, 3, 50), reference));
}

TEST(PngCompare, ReferencesAreRewrittenOnlyOnRequestAndNeverInCi) {
  TempFolder folder;
  const auto reference = folder.path() / "rewritten.png";
  {
    ScopedEnv update("MORVEX_UPDATE_REFERENCES", "1");
    ScopedEnv ci("CI", "true");
    // CI overrides the request: the missing reference fails the match and is not created.
    EXPECT_FALSE(matches_png_reference(grey(2, 2, 7), reference));
    EXPECT_FALSE(std::filesystem::exists(reference));
  }
  {
    ScopedEnv update("MORVEX_UPDATE_REFERENCES", "1");
    ScopedEnv ci("CI", std::nullopt);
    EXPECT_TRUE(matches_png_reference(grey(2, 2, 7), reference));
  }
  ScopedEnv update("MORVEX_UPDATE_REFERENCES", std::nullopt);
  EXPECT_TRUE(matches_png_reference(grey(2, 2, 7), reference));
  // A second call with 7 would pass even after a rewrite; 9 fails only if the stored picture is
  // really compared.
  EXPECT_FALSE(matches_png_reference(grey(2, 2, 9), reference));
}

}  // namespace
}  // namespace testing
