#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <fstream>
#include <vector>

#include "tarn-image/decode.h"
#include "tarn-image/decode/reduce.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/png/png.h"
#include "testing/hostile_images.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

RgbaImage solid_picture(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba) {
  RgbaImage image{width, height, false, {}};
  image.pixels.reserve(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

std::vector<uint8_t> jpeg_of_picture(const RgbaImage& image) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, image.pixels.data(), static_cast<int>(image.width), 0,
              static_cast<int>(image.height), TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

TEST(DrawnSize, APictureFitsTheSquareItIsDrawnInAndNeverGrows) {
  struct Case {
    uint32_t width, height, box;
    PixelSize fits;
  };
  const Case cases[] = {
      {8192, 8192, 360, {360, 360}}, {1920, 1080, 360, {360, 203}}, {1080, 1920, 360, {203, 360}},
      {100, 50, 360, {100, 50}},     {8192, 1, 100, {100, 1}},      {640, 480, 0, {640, 480}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reduced_size(c.width, c.height, c.box), c.fits) << c.width << " × " << c.height;
}

TEST(DrawnSize, ReducingSumsCoverageWeightedLinearLight) {
  // Left column opaque red over a clear right column; then a black and
  // white pair, whose mean is linear 0.5, sRGB 188.
  RgbaImage edge{2, 1, false, {255, 0, 0, 255, 0, 255, 0, 0}};
  const RgbaImage one = reduce_picture(edge, {1, 1});
  EXPECT_EQ(one.pixels, (std::vector<uint8_t>{255, 0, 0, 128})) << "the clear pixel lends no green";
  RgbaImage pair{2, 1, false, {0, 0, 0, 255, 255, 255, 255, 255}};
  EXPECT_EQ(reduce_picture(pair, {1, 1}).pixels, (std::vector<uint8_t>{188, 188, 188, 255}));
  // Rows that reach one target row together land in it; the picture keeps
  // its size when nothing needs reducing.
  RgbaImage rows{
      1, 4, false, {10, 10, 10, 255, 10, 10, 10, 255, 250, 250, 250, 255, 250, 250, 250, 255}};
  EXPECT_EQ(reduce_picture(rows, {1, 2}).pixels,
            (std::vector<uint8_t>{10, 10, 10, 255, 250, 250, 250, 255}));
  EXPECT_EQ(reduce_picture(rows, {1, 4}).pixels, rows.pixels);
}

TEST(DrawnSize, StillFilesDecodeAtTheSizeTheyAreDrawn) {
  const ::testing::TempFolder folder;
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t box;
    PixelSize drawn;
  };
  const Case cases[] = {
      {"wide.png", *write_png(solid_picture(1000, 600, {20, 120, 220, 255})), 100, {100, 60}},
      {"small.png", *write_png(solid_picture(40, 30, {20, 120, 220, 255})), 100, {40, 30}},
      {"photo.jpg", jpeg_of_picture(solid_picture(1024, 768, {20, 120, 220, 255})), 100, {100, 75}},
      {"odd.jpg", jpeg_of_picture(solid_picture(1001, 999, {20, 120, 220, 255})), 360, {360, 359}},
  };
  for (const Case& c : cases) {
    const auto decoded =
        decode_image_source(ImageSource{ImageSource::File{c.box, write(c.name, c.bytes)}});
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    const MipLevel& top = decoded->levels.front();
    EXPECT_EQ((PixelSize{top.width, top.height}), c.drawn) << c.name;
    // The colour survives the reduction (a JPEG within its own rounding).
    const uint8_t* middle =
        top.pixels.data() + (std::size_t{top.height / 2} * top.width + top.width / 2) * 4;
    EXPECT_NEAR(middle[0], 20, 3) << c.name;
    EXPECT_NEAR(middle[1], 120, 3) << c.name;
    EXPECT_NEAR(middle[2], 220, 3) << c.name;
    EXPECT_EQ(middle[3], 255) << c.name;
  }
}

TEST(DrawnSize, HostilePicturesCostOnlyTheirDrawnSize) {
  // The JPEG's stream ends long before 8192 rows: the scaled decode fills
  // what it has and the rest stays grey, at 360 × 360.
  const auto jpeg = decode_still(::testing::jpeg_claiming_8192(), 360);
  ASSERT_TRUE(jpeg) << jpeg.error();
  EXPECT_EQ((PixelSize{jpeg->width, jpeg->height}), (PixelSize{360, 360}));

  // Whole, the 16-bit PNG passes the memory limit; row by row it needs one
  // source row and the reduced picture.
  const std::vector<uint8_t> png = ::testing::huge_png(8192, true);
  EXPECT_FALSE(decode_still(png)) << "the whole picture is over the limit";
  const auto reduced = decode_still(png, 360);
  ASSERT_TRUE(reduced) << reduced.error();
  EXPECT_EQ((PixelSize{reduced->width, reduced->height}), (PixelSize{360, 360}));
  EXPECT_EQ((std::vector<uint8_t>(reduced->pixels.begin(), reduced->pixels.begin() + 4)),
            (std::vector<uint8_t>{64, 128, 191, 255}))
      << "16-bit channels scale to 8 bits (0xC000 is 191.25)";

  // A PNG that ends inside its pixels fails with libpng's text.
  std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  const auto truncated = decode_still(cut, 360);
  ASSERT_FALSE(truncated);
  EXPECT_TRUE(truncated.error().starts_with("png")) << truncated.error();
}

}  // namespace
}  // namespace tarn
