/*
 * Tests still-image decoding from the format sniff to the finished picture, along with EXIF
 * turning, header limits and the resolving of image URLs. Inputs are corpus files, byte literals,
 * or PNG and JPEG files built here, so that a test can set one header field and leave the rest
 * valid. Failures come back as error texts, and many cases compare those texts exactly, so
 * rewording a message breaks them.
 */
#include "tarn-image/decode.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <turbojpeg.h>

#include <fstream>
#include <string>
#include <vector>

#include "morvex_paths.h"
#include "tarn-image/decode/exif.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/png/png.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

// A file that cannot be opened yields an empty vector, and the failure appears at the decode that
// follows.
std::vector<uint8_t> read_corpus(const std::string& name) {
  std::ifstream file(std::string(MORVEX_SOURCE_DIR) + "/fuzz/corpus/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The literal's bytes, zeros included, without its terminator.
template <std::size_t N>
std::vector<uint8_t> bytes(const char (&text)[N]) {
  // Two pointers cannot become uint8_t elements, so the braces pick vector's iterator constructor.
  // N counts the terminator, hence N - 1.
  return {text, text + N - 1};
}

// The CRC-32 that PNG uses, bit by bit without a table. The register starts as all ones and is
// inverted at the end; leaving out either step gives checksums that a PNG reader rejects.
uint32_t crc(const std::vector<uint8_t>& data) {
  uint32_t c = 0xFFFFFFFF;
  for (uint8_t b : data) {
    c ^= b;
    // 0 - (c & 1) is a mask: all ones when the lowest bit is set, 0 otherwise. The polynomial is
    // thus applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k)
      c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

// The vector must begin with the four type bytes: they are taken off the length but stay in the
// CRC. Fewer than four would wrap the subtraction.
void append_chunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& type_and_data) {
  append_be32(out, static_cast<uint32_t>(type_and_data.size() - 4));
  out.insert(out.end(), type_and_data.begin(), type_and_data.end());
  append_be32(out, crc(type_and_data));
}

// A PNG whose header claims the size, with an empty IDAT and no pixels.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height, uint8_t depth, uint8_t color) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header = {'I', 'H', 'D', 'R'};
  append_be32(header, width);
  append_be32(header, height);
  // Depth and colour type come from the caller, so a case can raise the bytes per pixel: 16 and 6
  // make 8 bytes.
  header.insert(header.end(), {depth, color, 0, 0, 0});
  append_chunk(out, header);
  append_chunk(out, {'I', 'D', 'A', 'T'});
  append_chunk(out, {'I', 'E', 'N', 'D'});
  return out;
}

// Red grows with x and green with y, in steps of 40 that remain distinct below 7 pixels a side. In
// such a picture only the top-left pixel has both at 0, which lets the orientation test find it
// again.
RgbaImage gradient(uint32_t width, uint32_t height) {
  RgbaImage image{width, height, false, {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      image.pixels.insert(image.pixels.end(),
                          {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 0, 255});
  return image;
}

// A baseline JPEG of the picture with an EXIF APP1 holding the orientation.
std::vector<uint8_t> jpeg_with_orientation(const RgbaImage& image, uint16_t orientation) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A null output buffer makes TurboJPEG allocate it, so it is copied and then released with
  // tjFree. Pitch 0 means tightly packed rows, and 4:4:4 keeps the colour at full resolution.
  tjCompress2(handle, image.pixels.data(), static_cast<int>(image.width), 0,
              static_cast<int>(image.height), TJPF_RGBA, &out, &size, TJSAMP_444, 95, 0);
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  // A big-endian TIFF ("MM", 42) whose directory starts at offset 8 and has one entry: tag 0x0112
  // (orientation), type 3 (SHORT), count 1. The value fills the first two bytes of its four-byte
  // field, and the last four zeros say that no directory follows.
  const std::vector<uint8_t> tiff = {'M',
                                     'M',
                                     0,
                                     42,
                                     0,
                                     0,
                                     0,
                                     8,
                                     0,
                                     1,
                                     0x01,
                                     0x12,
                                     0,
                                     3,
                                     0,
                                     0,
                                     0,
                                     1,
                                     static_cast<uint8_t>(orientation >> 8),
                                     static_cast<uint8_t>(orientation),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The segment length counts itself but not the FF E1 marker: 10 + 26 bytes make 36, so 34 is
  // stored. It is patched in after the TIFF data has been added.
  app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8);
  app1[3] = static_cast<uint8_t>(app1.size() - 2);
  // Offset 2 is right behind the start-of-image marker, where an EXIF segment is expected.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

TEST(StillFormat, SniffedFromTheLeadingBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    StillFormat format;
  };
  // RIFF alone does not decide: the form type at byte 8 separates WEBP from WAVE. Both GIF
  // versions count, and blanks match nothing.
  const Case cases[] = {
      {png_header(1, 1, 8, 6), StillFormat::Png},
      {{0xFF, 0xD8, 0xFF, 0xE0}, StillFormat::Jpeg},
      {bytes("GIF89a...."), StillFormat::Gif},
      {bytes("GIF87a...."), StillFormat::Gif},
      {bytes("RIFF\4\0\0\0WEBPVP8 "), StillFormat::Webp},
      {bytes("RIFF\4\0\0\0WAVE"), StillFormat::Unknown},
      {bytes("BM....."), StillFormat::Bmp},
      {{0, 0, 1, 0, 1, 0}, StillFormat::Ico},
      {bytes("   "), StillFormat::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sniff_still_format(c.bytes), c.format);
  EXPECT_EQ(decode_encoded_bytes(bytes("\t\n ")).error(),
            "the image format could not be recognised");
}

TEST(DecodeEncodedBytes, ContentDecidesAndSpecialContainersHaveTheirTexts) {
  // The literal is split because a hex escape takes every hex digit after it: "\x1cf" would
  // swallow the f of "ftyp".
  EXPECT_EQ(decode_encoded_bytes(bytes("\0\0\0\x1c"
                                       "ftypavif"))
                .error(),
            "AVIF images need tarn's `avif` feature");
  std::vector<uint8_t> icns = bytes("icns");
  // The length is true, 8 header bytes and 1 of data, but a single byte cannot hold an element, so
  // no picture is found.
  append_be32(icns, 9);
  icns.push_back(0);
  EXPECT_EQ(decode_encoded_bytes(icns).error(),
            "invalid ICNS container or no supported PNG representation");
  // A byte order mark and white space may come before the tag. The two gzip magic bytes are enough
  // as well, since compressed SVG cannot be told apart without unpacking it.
  EXPECT_TRUE(looks_like_svg(bytes("\xEF\xBB\xBF \n<svg")));
  EXPECT_TRUE(looks_like_svg(std::vector<uint8_t>{0x1F, 0x8B}));
  EXPECT_FALSE(looks_like_svg(bytes(" \t")));
}

// The limits come from the header, so nothing near the claimed size is
// ever allocated.
TEST(DecodeLimits, OversizedHeadersFailBeforeAnyPixelMemory) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // 8193 is one past the side limit. 8192 x 8192 passes that check, but at 8 bytes a pixel it
  // needs 536,870,912 bytes, twice the memory limit.
  const Case cases[] = {
      {png_header(8193, 1, 8, 6), "outside the limit of 8192 a side"},
      {png_header(8192, 8192, 16, 6), "over the memory limit of 268435456"},
  };
  for (const Case& c : cases) {
    const std::size_t before = mallinfo2().uordblks;
    const auto image = decode_encoded_bytes(c.bytes);
    const std::size_t after = mallinfo2().uordblks;
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().find(c.text), std::string::npos) << image.error();
    // decode_png_bytes has to refuse both too, though it does accept sides over 8192, as the 10000
    // wide picture in DecodePngBytes shows.
    EXPECT_EQ(decode_png_bytes(c.bytes).has_value(), false);
    EXPECT_LT(after > before ? after - before : 0, std::size_t{1} << 20);
  }
}

TEST(DecodePngBytes, AnySizeWithinItsBudgetAndGreyComesBackAsRgba) {
  // 10000 * 100 * 4 = 4,000,000 bytes, so the buffer matches the claimed size exactly.
  const auto wide = decode_png_bytes(
      *write_png(RgbaImage{10000, 100, false, std::vector<uint8_t>(4'000'000, 200)}));
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_EQ(wide->width, 10000u);
  const auto grey = decode_png_bytes(read_corpus("image_png/gray_3x1.png"));
  ASSERT_TRUE(grey) << grey.error();
  // Grey widens to three equal channels, and alpha is filled in as opaque.
  for (std::size_t i = 0; i < grey->pixels.size(); i += 4) {
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 1]);
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 2]);
    EXPECT_EQ(grey->pixels[i + 3], 255);
  }
}

TEST(ExifOrientation, EachOfTheEightTurnsThePictureItsWay) {
  const RgbaImage source = gradient(3, 2);
  // Where the stored top-left pixel lands, and the shown size.
  struct Case {
    uint16_t orientation;
    uint32_t width, height, x, y;
  };
  // Orientations 5 to 8 swap the sides, 3 x 2 becoming 2 x 3. Orientation 6 is a quarter turn
  // clockwise: the stored top-left pixel lands at the top right, (1, 0).
  const Case cases[] = {{1, 3, 2, 0, 0}, {2, 3, 2, 2, 0}, {3, 3, 2, 2, 1}, {4, 3, 2, 0, 1},
                        {5, 2, 3, 0, 0}, {6, 2, 3, 1, 0}, {7, 2, 3, 1, 2}, {8, 2, 3, 0, 2}};
  for (const Case& c : cases) {
    const auto jpeg = jpeg_with_orientation(source, c.orientation);
    EXPECT_EQ(jpeg_orientation(jpeg), c.orientation);
    const auto decoded = decode_still(jpeg);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ((std::pair{decoded->width, decoded->height}), (std::pair{c.width, c.height}))
        << c.orientation;
    // Pixels are checked on the source itself, because JPEG is lossy and would not keep exact
    // zeros. The decoded file serves for the tag and the size.
    const RgbaImage turned = apply_orientation(source, static_cast<Orientation>(c.orientation));
    EXPECT_EQ(turned.pixels[(c.y * turned.width + c.x) * 4], 0) << c.orientation;
    EXPECT_EQ(turned.pixels[(c.y * turned.width + c.x) * 4 + 1], 0) << c.orientation;
  }
}

TEST(DecodeImageSource, FilesReadWholeWithTheirPathInEveryFailure) {
  const ::testing::TempFolder folder;
  // The name says JPEG while the content is a PNG, so a decoder that went by the extension would
  // fail.
  const auto path = folder.path() / "photo.JPG";
  const auto png = *write_png(gradient(4, 4));
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is decoded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  // The 48 is an upper bound for the drawn size: a 4 x 4 picture stays 4 wide.
  const auto decoded = decode_image_source(ImageSource{ImageSource::File{48, path}});
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->levels[0].width, 4u) << "content decides, at its own size";
  const auto missing =
      decode_image_source(ImageSource{ImageSource::File{48, folder.path() / "no.png"}});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with((folder.path() / "no.png").string() + ": "));
}

TEST(DecodeOwnReaders, BmpAndIcoFromTheCorpus) {
  for (const char* name :
       {"image_bmp_ico/rgb_6x4.bmp", "image_bmp_ico/pal_8x8.bmp", "image_bmp_ico/icon_16.ico"}) {
    const auto decoded = decode_still(read_corpus(name));
    ASSERT_TRUE(decoded) << name << ": " << decoded.error();
    EXPECT_GT(decoded->width, 0u);
  }
}

TEST(ResolveImageUrl, PathsStayAndFileUrlsGiveTheirPath) {
  struct Case {
    const char* url;
    const char* path;  // none: the error below
    const char* error_tail;
  };
  const char* web = ": only web fetches URLs; on native fetch the bytes and call ImageCache::load";
  // One letter before the colon is a drive, two are a scheme, so "C:\\" stays a path and "ab:c" is
  // refused. An empty host or localhost is dropped, while any other host gets the web text. "%2"
  // is a cut escape, and %FF decodes to a byte that is not valid UTF-8.
  const Case cases[] = {
      {"images/a.png", "images/a.png", ""},
      {"C:\\images\\a.png", "C:\\images\\a.png", ""},
      {"file:///srv/a%20b.png", "/srv/a b.png", ""},
      {"file://localhost/srv/x.png", "/srv/x.png", ""},
      {"file:/srv/x.png", "/srv/x.png", ""},
      {"FILE:///D:/x.png", "D:/x.png", ""},
      {"ab:c", nullptr, web},
      {"file:", nullptr, web},
      {"file://server/share/x.png", nullptr, web},
      {"file:///a%2", nullptr, ": not a valid file URL"},
      {"file:///%FF", nullptr, ": not a valid file URL"},
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_image_url(c.url);
    if (c.path != nullptr) {
      ASSERT_TRUE(resolved) << c.url;
      EXPECT_EQ(resolved->string(), c.path);
    } else {
      ASSERT_FALSE(resolved) << c.url;
      // The message opens with the URL as it was given, not a decoded or shortened form.
      EXPECT_EQ(resolved.error(), std::string(c.url) + c.error_tail);
    }
  }
}

}  // namespace
}  // namespace tarn
