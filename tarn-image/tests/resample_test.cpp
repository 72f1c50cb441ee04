#include "tarn-image/resample.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarn {
namespace {

RgbaImage filled_image(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
  RgbaImage image{.width = w, .height = h, .premultiplied = false, .pixels = {}};
  for (uint32_t i = 0; i < w * h; ++i)
    image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

TEST(ResampleLanczos3, AFlatColourStaysExactAtEverySize) {
  struct Case {
    uint32_t from_w, from_h, to_w, to_h;
  };
  for (Case c : {Case{256, 256, 32, 32}, Case{256, 256, 256, 256}, Case{7, 3, 40, 19},
                 Case{1, 1, 5, 5}, Case{300, 20, 13, 2}}) {
    const RgbaImage out =
        resample_lanczos3(filled_image(c.from_w, c.from_h, {30, 34, 48, 200}), c.to_w, c.to_h);
    ASSERT_EQ(out.width, c.to_w);
    ASSERT_EQ(out.height, c.to_h);
    ASSERT_EQ(out.pixels.size(), size_t{c.to_w} * c.to_h * 4);
    for (size_t p = 0; p < out.pixels.size(); p += 4) {
      ASSERT_EQ(out.pixels[p], 30) << c.from_w << "→" << c.to_w;
      ASSERT_EQ(out.pixels[p + 1], 34);
      ASSERT_EQ(out.pixels[p + 2], 48);
      ASSERT_EQ(out.pixels[p + 3], 200);
    }
  }
}

TEST(ResampleLanczos3, TheSameSizeIsTheSamePicture) {
  RgbaImage image = filled_image(6, 4, {0, 0, 0, 255});
  for (size_t i = 0; i < image.pixels.size(); ++i)
    if (i % 4 != 3) image.pixels[i] = static_cast<uint8_t>(i * 37);
  EXPECT_EQ(resample_lanczos3(image, 6, 4).pixels, image.pixels);
}

// A clear pixel's colour must not tint the opaque edge next to it.
TEST(ResampleLanczos3, ClearPixelsLendNoColour) {
  RgbaImage image = filled_image(64, 64, {220, 38, 38, 255});
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 32; x < 64; ++x) {
      uint8_t* px = &image.pixels[(y * 64 + x) * 4];
      px[0] = 0, px[1] = 255, px[2] = 0, px[3] = 0;
    }
  const RgbaImage out = resample_lanczos3(image, 12, 12);
  for (size_t p = 0; p < out.pixels.size(); p += 4) {
    if (out.pixels[p + 3] < 8) continue;
    // Ringing may brighten the red a little at the edge; green would come
    // only from the clear half.
    EXPECT_NEAR(out.pixels[p + 1], 38, 2) << p / 4;
    EXPECT_NEAR(out.pixels[p + 2], 38, 2) << p / 4;
  }
}

// Point sampling a one-pixel checkerboard shrunk eightfold gives all black
// or all white; a filter widened by the scale averages it to grey.
TEST(ResampleLanczos3, ShrinkingAveragesFineDetail) {
  RgbaImage image = filled_image(256, 256, {0, 0, 0, 255});
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x)
      if ((x + y) % 2 == 0) std::fill_n(&image.pixels[(y * 256 + x) * 4], 3, uint8_t{255});
  const RgbaImage out = resample_lanczos3(image, 32, 32);
  for (size_t p = 0; p < out.pixels.size(); p += 4)
    EXPECT_NEAR(out.pixels[p], 128, 4) << p / 4;
}

TEST(ResampleLanczos3, AnEmptySourceGivesAClearPicture) {
  const RgbaImage out = resample_lanczos3(RgbaImage{}, 3, 2);
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(24, 0));
}

}  // namespace
}  // namespace tarn
