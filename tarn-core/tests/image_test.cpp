/*
 * Checks the shared picture handle and the choice of an animation's frame. Replacing the content,
 * whether by raw pixels or by a decoded picture, raises the generation and wakes the windows
 * registered on the picture's signal. The frame tests need no picture, only end times.
 */
#include "tarn-core/image.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarn {
namespace {

// The generation starts at 0 and counts replacements made through either handle: one by a, one by
// its copy, so a reads 2.
TEST(LiveImage, FreshIdsAndAGenerationPerReplacement) {
  const LiveImage a, b;
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a.generation(), 0u);
  EXPECT_EQ(a.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0}));
  a.set_pixels(2, 1, std::vector<uint8_t>(8, 7), true);
  EXPECT_EQ(a.pixel_size(), (std::pair<uint32_t, uint32_t>{2, 1}));
  const LiveImage copy = a;  // copies share the state
  copy.set_pixels(1, 1, std::vector<uint8_t>(4, 9));
  EXPECT_EQ(a.generation(), 2u);
  EXPECT_EQ(a.copy_pixels(), std::vector<uint8_t>(4, 9));
  EXPECT_EQ(a.id(), copy.id());
}

TEST(LiveImage, ADecodedPictureReplacesRawPixelsAndTakesLevelZerosSize) {
  const LiveImage image;
  image.set_pixels(1, 1, std::vector<uint8_t>(4, 1));
  auto data = std::make_shared<ImageData>();
  // Level 1 has a size but no pixels; only level 0 decides the picture's size.
  data->levels = {MipLevel{std::vector<uint8_t>(6 * 4 * 4), 6, 4}, MipLevel{{}, 3, 2}};
  image.set_image(data);
  EXPECT_EQ(image.pixel_size(), (std::pair<uint32_t, uint32_t>{6, 4}));
  EXPECT_TRUE(image.copy_pixels().empty());
  EXPECT_EQ(image.generation(), 2u);
  EXPECT_EQ(image.image(), data);
}

TEST(LiveImage, EveryChangeWakesTheWindowsOnItsSignal) {
  int wakes = 0;
  auto window = std::make_shared<WakeTarget>([&wakes] { ++wakes; });
  const LiveImage image;
  const auto dependent = image.signal().register_dependent(window);
  image.set_pixels(1, 1, std::vector<uint8_t>(4));
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(window->take_pending());
  auto data = std::make_shared<ImageData>();
  data->levels = {MipLevel{std::vector<uint8_t>(4), 1, 1}};
  image.set_image(data);
  EXPECT_EQ(wakes, 2);
}

// 2 x 2 pixels need 16 bytes, and 15 is one short. The expected message is a regular expression,
// so its asterisk is escaped.
TEST(LiveImageDeathTest, PixelsThatDoNotFitTheSizeStopTheProgram) {
  EXPECT_DEATH(LiveImage().set_pixels(2, 2, std::vector<uint8_t>(15)),
               "rgba must hold width \\* height pixels");
}

// An elapsed time equal to an end time already belongs to the next frame. One play of the endless
// animation takes 0.35, so 0.36 is 0.01 into the second play: frame 0, until 0.35 + 0.1 = 0.45.
// Two plays of 1.0 end at 2.0, and from there on the last frame stays and nothing runs.
TEST(Animation, FrameAtWrapsEachPlayAndFreezesALimitedOne) {
  const Animation forever{.frames = {}, .end_times = {0.1, 0.2, 0.35}};
  const Animation twice{.frames = {}, .end_times = {0.5, 1.0}, .limited = true, .plays = 2};
  struct Case {
    const Animation& animation;
    double elapsed;
    Animation::FrameAt expected;
  };
  const Case cases[] = {
      {forever, 0.0, {0, true, 0.1}},  {forever, 0.1, {1, true, 0.2}},
      {forever, 0.3, {2, true, 0.35}}, {forever, 0.36, {0, true, 0.45}},
      {twice, 1.5, {1, true, 2.0}},    {twice, 2.0, {1, false, 1.0}},
      {twice, 99.0, {1, false, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    const Animation::FrameAt at = c.animation.frame_at(c.elapsed);
    EXPECT_EQ(at.frame, c.expected.frame);
    EXPECT_EQ(at.running, c.expected.running);
    EXPECT_NEAR(at.change, c.expected.change, 1e-12);
  }
}

}  // namespace
}  // namespace tarn
