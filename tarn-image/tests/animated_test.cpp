/*
 * Checks decode_animated on corpus files and on PNGs assembled in memory, and calls read_gif and
 * frame_delay_seconds directly. A decode ends in one of three ways, held in a variant: an
 * ImageData, a NotAnimated, or a string with the error text. In an ImageData the first frame is
 * the ordinary levels chain, while animation->frames holds the frames after it, so its index runs
 * one behind the count of frames. The end times do cover the first frame. Built PNGs go through
 * put_be32, put_chunk and apng_header, which need no file on disk.
 */
#include "tarn-image/animated.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "morvex_paths.h"
#include "tarn-image/decode/gif.h"

namespace tarn {
namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector and no
// failure here, so a wrong name shows up only in what the decoder makes of no bytes.
std::vector<uint8_t> corpus_file(const std::string& name) {
  std::ifstream file(std::string(MORVEX_SOURCE_DIR) + "/fuzz/corpus/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Reports with ADD_FAILURE because the ASSERT macros return without a value and so do not compile
// in a function that returns one. After a failure the caller goes on with an empty ImageData,
// which is why tests assert on animation before they index its frames.
ImageData decoded_data(const std::string& name) {
  AnimatedDecode decoded = decode_animated(corpus_file(name));
  if (auto* text = std::get_if<std::string>(&decoded)) ADD_FAILURE() << name << ": " << *text;
  if (std::holds_alternative<NotAnimated>(decoded)) ADD_FAILURE() << name << ": not animated";
  auto* data = std::get_if<ImageData>(&decoded);
  return data != nullptr ? std::move(*data) : ImageData{};
}

using Pixel = std::array<uint8_t, 4>;

// A pixel of a chain's full-size level; opaque and clear pixels keep their
// bytes through premultiplication.
Pixel pixel_at(const std::vector<MipLevel>& levels, uint32_t x, uint32_t y) {
  // Four bytes a pixel, rows without padding: (3, 3) in an 8 wide level starts at (3 * 8 + 3) * 4
  // = 108. at() throws when there is no level or the pixel starts past the end.
  const uint8_t* p = &levels.at(0).pixels.at((std::size_t{y} * levels[0].width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  // The shift is signed so that the loop can end at -8; an unsigned one would wrap and never fall
  // below 0. 8193 comes out as 00 00 20 01.
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

// A PNG chunk's length counts the data alone, while its CRC covers type and data. Hence the size
// is written first and the two are then joined in one buffer for the checksum. With empty data the
// length is 0 and the CRC runs over the four type bytes.
void put_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> covered(type.begin(), type.end());
  covered.insert(covered.end(), data.begin(), data.end());
  out.insert(out.end(), covered.begin(), covered.end());
  put_be32(out, static_cast<uint32_t>(crc32(0, covered.data(), static_cast<uInt>(covered.size()))));
}

// An animated PNG's header, animation control and first frame control for
// a canvas of that size, with empty image data.
std::vector<uint8_t> apng_header(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  // Bit depth 8 and colour type 6 (RGBA), then the default compression, filter and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  // Two frames, and a play count of 0, which in APNG means without end.
  put_chunk(out, "acTL", {0, 0, 0, 2, 0, 0, 0, 0});
  // The frame control opens with its sequence number, 0 for the first.
  std::vector<uint8_t> control = {0, 0, 0, 0};
  put_be32(control, width);
  put_be32(control, height);
  // Offsets x and y of 0, a delay of 20/100 s, then disposal "none" and blend "source". With the
  // full canvas size before them, the first frame covers everything.
  control.insert(control.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 100, 0, 0});
  put_chunk(out, "fcTL", control);
  // A frame control ahead of IDAT makes the default image the first frame.
  put_chunk(out, "IDAT", {});
  put_chunk(out, "IEND", {});
  return out;
}

TEST(DecodeAnimated, ThreeFrameFilesBecomeAChainPerFrame) {
  for (const char* name :
       {"image_gif/three_8x8.gif", "image_webp/three_8x8.webp", "image_png/three_8x8.png"}) {
    SCOPED_TRACE(name);
    AnimatedDecode decoded = decode_animated(corpus_file(name));
    ImageData* data = std::get_if<ImageData>(&decoded);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->animation);
    EXPECT_EQ(data->levels[0].width, 8u);
    EXPECT_EQ(data->animation->frames.size(), 2u);
    ASSERT_EQ(data->animation->end_times.size(), 3u);
    // End times add up from the start in seconds: 0.2, 0.4, 0.6. The last one is therefore the
    // length of one play.
    EXPECT_NEAR(data->animation->end_times[2], 0.6, 1e-9) << "three frames of 200 ms";
    EXPECT_FALSE(data->animation->limited);
    // Level 0 of the second frame against level 0 of the first: equal pixels would mean the canvas
    // never moved on.
    EXPECT_NE(data->animation->frames[0][0].pixels, data->levels[0].pixels);
  }
}

// A single-frame GIF is decoded here and comes back as a still ImageData, whereas a still WebP or
// PNG is reported as NotAnimated.
TEST(DecodeAnimated, SingleFramesAreStillAndOtherBytesAreNotAnimated) {
  AnimatedDecode still = decode_animated(corpus_file("image_gif/still_8x8.gif"));
  ASSERT_TRUE(std::holds_alternative<ImageData>(still));
  EXPECT_FALSE(std::get<ImageData>(still).animation);
  EXPECT_TRUE(std::holds_alternative<NotAnimated>(
      decode_animated(corpus_file("image_webp/still_8x8.webp"))));
  EXPECT_TRUE(
      std::holds_alternative<NotAnimated>(decode_animated(corpus_file("image_png/rgba_2x2.png"))));
  // GIF stores its sizes little-endian, so 0x01, 0x20 is a width of 0x2001 = 8193, one past 8192,
  // with a height of 1.
  const std::vector<uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x20, 1, 0, 0, 0, 0};
  ASSERT_TRUE(std::holds_alternative<std::string>(decode_animated(huge)));
  EXPECT_EQ(std::get<std::string>(decode_animated(huge)), "animation is too large");
}

// The GIF reader is called on whatever bytes it gets, none or a cut header
// among them: each is an error, never a read past or from nothing.
TEST(ReadGif, NoBytesOrACutHeaderIsAnError) {
  // Lengths 0, 1, 6 and 8: nothing, part of the signature, the signature alone, and a cut after
  // the width.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'G'}, {'G', 'I', 'F', '8', '9', 'a'}, {'G', 'I', 'F', '8', '9', 'a', 1, 0}};
  for (const std::vector<uint8_t>& bytes : inputs) {
    int frames = 0;
    // data() of an empty vector need not be null, so the null pointer is passed outright to cover
    // that input. The callback counts the frames it is handed, which lets the test show that a
    // failed read delivered none.
    auto read = read_gif(
        std::span<const uint8_t>(bytes.empty() ? nullptr : bytes.data(), bytes.size()),
        [&](const GifInfo&, GifFrame) { return ++frames, true; }, 1 << 20);
    EXPECT_FALSE(read) << bytes.size();
    EXPECT_EQ(frames, 0);
  }
}

constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kClear = {0, 0, 0, 0};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
// An alpha of 128 keeps 255 * 127 / 255 = 127 of the red and adds 128 of blue; the opaque canvas
// keeps alpha at 255.
constexpr Pixel kBlueOverRed = {127, 0, 128, 255};  // half-transparent blue blended over red

// Frame 2 blends over the canvas and is cleared afterwards; frame 3
// replaces its rectangle and is undone by its "previous" disposal.
TEST(DecodeAnimatedPng, FramesComposeWithTheirBlendAndDisposal) {
  const ImageData data = decoded_data("image_png/disposal_8x8.png");
  ASSERT_TRUE(data.animation);
  ASSERT_EQ(data.animation->frames.size(), 3u);
  const auto& frames = data.animation->frames;
  struct Case {
    const std::vector<MipLevel>* frame;
    uint32_t x, y;
    Pixel expected;
  };
  // Frame 1 is data.levels and frame 2 is frames[0]. At (3, 3) the red turns to the blend in frame
  // 2 and is clear in frame 3, after frame 2's disposal. Frame 3's green at (6, 6) is red again in
  // frame 4, since "previous" restores what lay beneath, and (5, 5) is still clear there.
  const Case cases[] = {
      {&data.levels, 3, 3, kRed}, {&frames[0], 3, 3, kBlueOverRed}, {&frames[0], 0, 0, kRed},
      {&frames[1], 3, 3, kClear}, {&frames[1], 6, 6, kGreen},       {&frames[1], 1, 1, kRed},
      {&frames[2], 6, 6, kRed},   {&frames[2], 5, 5, kClear},       {&frames[2], 0, 0, kWhite},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(pixel_at(*cases[i].frame, cases[i].x, cases[i].y), cases[i].expected) << "case " << i;
}

TEST(DecodeAnimatedPng, DefaultImagesPalettesAndFaultsAfterTheFirstFrame) {
  const ImageData hidden = decoded_data("image_png/hidden_default_8x8.png");
  ASSERT_TRUE(hidden.animation);
  // The parentheses around the Pixel keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(pixel_at(hidden.levels, 0, 0), (Pixel{255, 255, 0, 255}))
      << "the default image is no frame without a frame control before it";
  EXPECT_EQ(hidden.animation->end_times, (std::vector<double>{0.1, 0.2}))
      << "a delay of 0 counts as 100 ms";
  EXPECT_TRUE(hidden.animation->limited);
  EXPECT_EQ(hidden.animation->plays, 3u);

  const ImageData palette = decoded_data("image_png/palette_apng_2x1.png");
  ASSERT_TRUE(palette.animation);
  // The palette entry's transparency has to reach the blend: without it this pixel could not be a
  // mix of blue and red.
  EXPECT_EQ(pixel_at(palette.animation->frames[0], 1, 0), kBlueOverRed);
  EXPECT_EQ(pixel_at(palette.animation->frames[0], 0, 0), kRed);

  // A fault after the first frame is no error: what was decoded by then is returned as a still
  // picture.
  const ImageData outside = decoded_data("image_png/frame_outside_8x8.png");
  EXPECT_FALSE(outside.animation) << "the frame before the one outside the canvas stays, still";
  EXPECT_EQ(pixel_at(outside.levels, 7, 7), kRed);
}

TEST(DecodeAnimatedPng, RefusalsComeFromTheHeadersBeforeAnyPixelMemory) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::variant<std::string, NotAnimated> expected;
  };
  // 8193 is one past the side limit, tried on each axis, and an empty side gets the same text.
  // 8192 x 8192 keeps within the sides, but one RGBA canvas of it takes 268,435,456 bytes.
  const Case cases[] = {
      {apng_header(8193, 1), "animation is too large"},
      {apng_header(1, 8193), "animation is too large"},
      {apng_header(0, 4), "animation is too large"},
      // Too large to compose: the still decoders show it within their limits.
      {apng_header(8192, 8192), NotAnimated{}},
      {corpus_file("image_png/first_frame_partial.png"),
       "apng: the first frame does not cover the canvas"},
      {corpus_file("image_png/rgba_2x2.png"), NotAnimated{}},
  };
  for (const Case& c : cases) {
    const std::size_t before = mallinfo2().uordblks;
    const AnimatedDecode decoded = decode_animated(c.bytes);
    const std::size_t after = mallinfo2().uordblks;
    // The readings are unsigned, so a drop in heap use is taken as 0; a plain subtraction would
    // wrap to a huge number.
    EXPECT_LT(after > before ? after - before : 0, std::size_t{1} << 20);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
      EXPECT_EQ(std::get<std::string>(decoded), *text);
    } else {
      EXPECT_TRUE(std::holds_alternative<NotAnimated>(decoded));
    }
  }
}

TEST(FrameDelay, TenMillisecondsOrLessCountAsAHundred) {
  struct Case {
    double ms, seconds;
  };
  // The step lies between 10 and 20: 10 ms becomes 0.1 s but 20 ms stays 0.02 s, so a larger
  // stored delay can give a shorter frame.
  for (const Case c : {Case{0, 0.1}, Case{10, 0.1}, Case{20, 0.02}, Case{150, 0.15}})
    EXPECT_DOUBLE_EQ(frame_delay_seconds(c.ms), c.seconds) << c.ms;
}

}  // namespace
}  // namespace tarn
