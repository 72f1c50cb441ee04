/*
 * Pins the cache keys to fixed digests and checks the pixel size that is computed from a size and
 * a scale. The digests fix the exact bytes that are hashed, so a change to their order or width
 * fails here.
 */
#include "tarn-image/image_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarn {
namespace {

std::string hex(const ImageKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Writes the high four bits first, so byte 0x4e becomes "4e".
  for (uint8_t b : key.bytes)
    out += {kDigits[b >> 4], kDigits[b & 15]};
  return out;
}

// The expected digests are b3sum's of the byte strings written out, e.g.
// printf 'tarn-file\0/p/a.png\0\x30\x00\x00\x00' | b3sum.
TEST(ImageKey, TheTwoDomainsHashTheirBytesInOrder) {
  struct Case {
    ImageKey key;
    const char* digest;
  };
  const Case cases[] = {
      {file_image_key("/p/a.png", 48),
       "4e3eaef68e4a642c4b32eb51ed3226646a56768e049fccf1307c96b20c244033"},
      {app_icon_key("/usr/bin/app", 32.0f, 1.5f),
       "cf7feb1004c56a80c7c5aa0a852a45109f329cde91187f69557b3b84012d1e80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hex(c.key), c.digest);
  // Both pairs multiply to 48 pixels, yet their keys must differ.
  EXPECT_NE(app_icon_key("/usr/bin/app", 32.0f, 1.5f), app_icon_key("/usr/bin/app", 48.0f, 1.0f))
      << "the raw size and scale, not the pixel size";
  EXPECT_NE(file_image_key("/p/a.png", 48), file_image_key("/p/a.png", 96));
}

TEST(ImageKey, PixelSizeRoundsUpWithinOneTo1024) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float size, scale;
    uint32_t pixels;
  };
  // 33.1 goes up to 34, 0.2 up to 1, and 5000 is cut to 1024. Infinity, NaN and a negative product
  // all give 1, so infinity does not end up at the upper limit.
  const Case cases[] = {{32, 1.5f, 48}, {48, 1, 48},           {0.2f, 1, 1}, {5000, 1, 1024},
                        {inf, 1, 1},    {std::nanf(""), 1, 1}, {10, -1, 1},  {33.1f, 1, 34}};
  for (const Case& c : cases)
    EXPECT_EQ(image_pixel_size(c.size, c.scale), c.pixels) << c.size;
}

}  // namespace
}  // namespace tarn
