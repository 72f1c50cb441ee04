#include "tarn-core/image.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(LiveImage, FreshIdsAndAGenerationPerReplacement) {
  LiveImage a, b;
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a.generation(), 0u);
  EXPECT_EQ(a.pixels(), nullptr);
  a.set_pixels(2, 1, std::vector<uint8_t>(8, 7), true);
  ASSERT_NE(a.pixels(), nullptr);
  EXPECT_EQ(a.pixels()->width, 2u);
  EXPECT_TRUE(a.pixels()->premultiplied);
  const SharedImage first = a.pixels();
  a.set_pixels(1, 1, std::vector<uint8_t>(4, 9));
  EXPECT_EQ(a.generation(), 2u);
  EXPECT_NE(a.pixels(), first);  // a holder of the old pixels keeps them
  EXPECT_EQ(first->pixels[0], 7);
}

TEST(ImageHandle, PixelSizeIsZeroUntilDecoded) {
  EXPECT_EQ(ImageHandle{}.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0}));
  const ImageHandle decoded(
      std::make_shared<const RgbaImage>(RgbaImage{3, 2, false, std::vector<uint8_t>(24)}));
  EXPECT_EQ(decoded.pixel_size(), (std::pair<uint32_t, uint32_t>{3, 2}));
}

}  // namespace
}  // namespace tarn
