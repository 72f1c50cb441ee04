#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <fstream>
#include <vector>

#include "tarn-image/decode.h"
#include "tarn-image/decode/reduce.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/png/png.h"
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

// A small JPEG whose frame header is rewritten to claim 8192 × 8192: about
// a kilobyte that a full decode would give 256 MiB of pixels.
std::vector<uint8_t> jpeg_claiming_8192() {
  std::vector<uint8_t> jpeg = jpeg_of_picture(solid_picture(16, 16, {200, 40, 40, 255}));
  for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      jpeg[at + 5] = 0x20, jpeg[at + 6] = 0x00;  // height
      jpeg[at + 7] = 0x20, jpeg[at + 8] = 0x00;  // width
      break;
    }
  }
  return jpeg;
}

void append_png_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

void append_png_chunk(std::vector<uint8_t>& out, const char* type,
                      const std::vector<uint8_t>& data) {
  append_png_be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  append_png_be32(out,
                  static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8192 × 8192 PNG of 16-bit RGBA, deflated a row at a time: its whole
// picture would need 512 MiB, twice the still decoder's limit.
std::vector<uint8_t> png_of_16bit_8192() {
  constexpr uint32_t kSide = 8192;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  append_png_be32(header, kSide);
  append_png_be32(header, kSide);
  header.insert(header.end(), {16, 6, 0, 0, 0});
  append_png_chunk(png, "IHDR", header);
  z_stream z{};
  deflateInit(&z, 1);
  std::vector<uint8_t> row(1 + std::size_t{kSide} * 8);
  for (std::size_t x = 0; x < kSide; ++x) {
    uint8_t* p = row.data() + 1 + x * 8;
    p[0] = 0x40, p[2] = 0x80, p[4] = 0xC0, p[6] = 0xFF, p[7] = 0xFF;
  }
  std::vector<uint8_t> deflated(1 << 20), idat;
  for (uint32_t y = 0; y <= kSide; ++y) {
    z.next_in = row.data();
    z.avail_in = y < kSide ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < kSide ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = deflated.data();
      z.avail_out = static_cast<uInt>(deflated.size());
      deflate(&z, flush);
      idat.insert(idat.end(), deflated.data(), z.next_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  append_png_chunk(png, "IDAT", idat);
  append_png_chunk(png, "IEND", {});
  return png;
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
  const auto jpeg = decode_still(jpeg_claiming_8192(), 360);
  ASSERT_TRUE(jpeg) << jpeg.error();
  EXPECT_EQ((PixelSize{jpeg->width, jpeg->height}), (PixelSize{360, 360}));

  // Whole, the 16-bit PNG passes the memory limit; row by row it needs one
  // source row and the reduced picture.
  const std::vector<uint8_t> png = png_of_16bit_8192();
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
