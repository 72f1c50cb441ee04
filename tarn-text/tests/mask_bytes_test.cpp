/*
 * Checks the copying of a rectangle out of a mask page and the conversion of float colours to
 * bytes. The copy tests share a numbered page, so a wrong byte in a result shows which column and
 * row it was read from.
 */
#include "tarn-text/raster/mask_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn {
namespace {

// Every byte of a three-row page holds its column plus its row times 10.
std::vector<uint8_t> numbered_page() {
  std::vector<uint8_t> page(kMaskPageStride * 3);
  for (size_t i = 0; i < page.size(); ++i)
    page[i] = static_cast<uint8_t>(i % kMaskPageStride + 10 * (i / kMaskPageStride));
  return page;
}

TEST(CopyMaskRows, Cases) {
  const std::vector<uint8_t> page = numbered_page();
  struct Case {
    uint32_t x, y, width, height;
    std::vector<uint8_t> pixels;
  };
  // A zero width or height gives an empty result before any bounds matter: row 99 is far outside
  // the three-row page, yet that case must not stop.
  const std::vector<Case> cases = {
      {0, 0, 2, 2, {0, 1, 10, 11}},
      {3, 1, 3, 1, {13, 14, 15}},
      // The last eight bytes of each row: columns 2040..2047 wrap as bytes.
      {2040, 1, 8, 2, {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19}},
      {5, 2, 0, 1, {}},
      {5, 2, 1, 0, {}},
      {7, 99, 0, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_mask_rows(page, c.x, c.y, c.width, c.height), c.pixels)
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST(CopyMaskRowsDeathTest, RowPastThePageStops) {
  const std::vector<uint8_t> page = numbered_page();
  EXPECT_DEATH((void)copy_mask_rows(page, 0, 2, 1, 2), "past its page");
  // Columns 2047 and 2048 are asked for, one past the row's last.
  EXPECT_DEATH((void)copy_mask_rows(page, 2047, 2, 2, 1), "past its page");
  EXPECT_DEATH((void)copy_mask_rows(page, 0, 0xFFFFFFFF, 1, 0xFFFFFFFF), "past its page");
}

TEST(ColorsToRgba8, ClampsAndRounds) {
  const std::vector<std::array<float, 4>> pixels = {{-1, 0, 0.5f, 1}, {2, NAN, 0.2f, 0.998f}};
  // 0.5 · 255 = 127.5 rounds up to 128, 0.998 · 255 = 254.49 down to 254, and NaN becomes 0.
  EXPECT_EQ(colors_to_rgba8(pixels), (std::vector<uint8_t>{0, 0, 128, 255, 255, 0, 51, 254}));
  EXPECT_TRUE(colors_to_rgba8({}).empty());
}

}  // namespace
}  // namespace tarn
