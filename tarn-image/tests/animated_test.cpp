#include "tarn-image/animated.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tarn {
namespace {

std::vector<uint8_t> corpus_file(const std::string& name) {
  std::ifstream file(std::string(MORVEX_SOURCE_DIR) + "/fuzz/corpus/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(DecodeAnimated, ThreeFrameFilesBecomeAChainPerFrame) {
  for (const char* name : {"image_gif/three_8x8.gif", "image_webp/three_8x8.webp"}) {
    SCOPED_TRACE(name);
    AnimatedDecode decoded = decode_animated(corpus_file(name));
    ImageData* data = std::get_if<ImageData>(&decoded);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->animation);
    EXPECT_EQ(data->levels[0].width, 8u);
    EXPECT_EQ(data->animation->frames.size(), 2u);
    ASSERT_EQ(data->animation->end_times.size(), 3u);
    EXPECT_NEAR(data->animation->end_times[2], 0.6, 1e-9) << "three frames of 200 ms";
    EXPECT_FALSE(data->animation->limited);
    EXPECT_NE(data->animation->frames[0][0].pixels, data->levels[0].pixels);
  }
}

TEST(DecodeAnimated, SingleFramesAreStillAndOtherBytesAreNotAnimated) {
  AnimatedDecode still = decode_animated(corpus_file("image_gif/still_8x8.gif"));
  ASSERT_TRUE(std::holds_alternative<ImageData>(still));
  EXPECT_FALSE(std::get<ImageData>(still).animation);
  EXPECT_TRUE(std::holds_alternative<NotAnimated>(
      decode_animated(corpus_file("image_webp/still_8x8.webp"))));
  EXPECT_TRUE(
      std::holds_alternative<NotAnimated>(decode_animated(corpus_file("image_png/rgba_2x2.png"))));
  const std::vector<uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x20, 1, 0, 0, 0, 0};
  ASSERT_TRUE(std::holds_alternative<std::string>(decode_animated(huge)));
  EXPECT_EQ(std::get<std::string>(decode_animated(huge)), "animation is too large");
}

TEST(FrameDelay, TenMillisecondsOrLessCountAsAHundred) {
  struct Case {
    double ms, seconds;
  };
  for (const Case c : {Case{0, 0.1}, Case{10, 0.1}, Case{20, 0.02}, Case{150, 0.15}})
    EXPECT_DOUBLE_EQ(frame_delay_seconds(c.ms), c.seconds) << c.ms;
}

}  // namespace
}  // namespace tarn
