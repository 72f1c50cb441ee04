/*
 * Writes small pictures with write_png, reads them back with decode_png_bytes, and checks that bad
 * input on either side comes back as an error value. The pixels must survive the round trip byte
 * for byte, including those that are partly transparent.
 */
#include "tarn-image/png/png.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

// Makes a straight-alpha picture whose four channels follow different formulas, so swapped
// channels, rows or columns would show up in the comparison. Alpha falls from 255 by one per step
// in x or y.
RgbaImage gradient(uint32_t w, uint32_t h) {
  RgbaImage image{.width = w, .height = h, .premultiplied = false, .pixels = {}};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      image.pixels.insert(image.pixels.end(),
                          {uint8_t(x * 40), uint8_t(y * 30), uint8_t(x ^ y), uint8_t(255 - x - y)});
    }
  }
  return image;
}

TEST(Png, WrittenPicturesReadBackUnchanged) {
  const RgbaImage image = gradient(5, 3);
  const auto bytes = write_png(image);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const auto back = decode_png_bytes(*bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->width, 5u);
  EXPECT_EQ(back->height, 3u);
  EXPECT_FALSE(back->premultiplied);
  EXPECT_EQ(back->pixels, image.pixels);
}

TEST(Png, BadInputIsAnErrorNotACrash) {
  const auto bytes = write_png(gradient(4, 4));
  ASSERT_TRUE(bytes.has_value());
  // Keeps the first half, so the start of the file is intact and the data breaks off later.
  std::vector<uint8_t> truncated(bytes->begin(), bytes->begin() + bytes->size() / 2);
  std::vector<uint8_t> huge = *bytes;
  // IHDR width (bytes 16..19) raised to 2^24: over the pixel limit.
  huge[16] = 1;
  // The width is stored big-endian, so the bytes 1, 0, 0, 4 now read as 16,777,220.
  huge[17] = 0;
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"truncated", truncated},
      {"too large", huge},
  };
  for (const auto& [name, input] : cases) {
    EXPECT_FALSE(decode_png_bytes(input).has_value()) << name;
  }
}

TEST(Png, RefusesPicturesItCannotStore) {
  RgbaImage premultiplied = gradient(2, 2);
  premultiplied.premultiplied = true;
  // A 2 × 2 picture needs 16 bytes and this one has 15, so its size no longer agrees with its
  // sides.
  RgbaImage short_buffer = gradient(2, 2);
  short_buffer.pixels.pop_back();
  EXPECT_FALSE(write_png(premultiplied).has_value());
  EXPECT_FALSE(write_png(short_buffer).has_value());
  EXPECT_FALSE(write_png(RgbaImage{}).has_value());
}

}  // namespace
}  // namespace tarn
