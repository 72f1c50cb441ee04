/*
 * Checks the instance push_image makes for a 200 × 100 picture in a 100 × 100 box under different
 * fits. The helpers build the decoded picture and a draw that points to it, then each push places
 * it through an atlas and appends to a display list. An undecoded picture and the snap strength
 * have tests of their own.
 */
#include "tarn/runtime/paint/content/image.h"

#include <gtest/gtest.h>

#include <memory>

#include "tarn-core/image_atlas.h"

namespace tarn {
namespace {

// A decoded 200 × 100 picture with its next level.
LiveImage landscape_picture() {
  auto data = std::make_shared<ImageData>();
  // Each level holds width × height × 4 bytes, and the second halves both sides of the first.
  data->levels = {MipLevel{std::vector<uint8_t>(200 * 100 * 4, 255), 200, 100},
                  MipLevel{std::vector<uint8_t>(100 * 50 * 4, 255), 100, 50}};
  LiveImage image;
  image.set_image(data);
  return image;
}

// The draw holds a pointer to the image, so the caller keeps the image alive until it is pushed.
ImageDraw landscape(const LiveImage& image, ImageFit fit) {
  ImageDraw d;
  d.image = &image;
  d.width = 200;
  d.height = 100;
  d.fitting = ImageFitting{fit, false, ImageAlign::Center, ImageAlign::Center};
  d.box = Vec4{10, 20, 100, 100};
  d.radii = Vec4{40, 40, 0, 0};
  d.opacity = 0.5f;
  return d;
}

TEST(PushImage, CoverShowsTheMiddleOfTheImageFromItsAtlasPlace) {
  ImageAtlas atlas;
  const LiveImage picture = landscape_picture();
  DisplayList list;
  ASSERT_TRUE(push_image(list, atlas, landscape(picture, ImageFit::Cover), false, 0.0));
  const Instance& r = list.instances.at(0);
  EXPECT_EQ(r.rect, (Vec4{10, 20, 100, 100}));
  EXPECT_EQ(r.params, (Vec4{0, 7, 1, 1}));
  // The opacity 0.5 travels in the last component of fill.
  EXPECT_EQ(r.fill, (Vec4{0, 0, 0, 0.5f}));
  // The whole picture is asked for at its drawn scale, so level 0 is placed:
  // its middle half shows.
  EXPECT_EQ(r.uv, (Vec4{50, 0, 100, 100}));
  EXPECT_EQ(r.radii, (Vec4{40, 40, 0, 0}));
}

TEST(PushImage, CornersStayInsideTheDrawnImageExceptWhenItFillsTheBox) {
  ImageAtlas atlas;
  const LiveImage picture = landscape_picture();
  DisplayList list;
  ASSERT_TRUE(push_image(list, atlas, landscape(picture, ImageFit::Contain), false, 0.0));
  ASSERT_TRUE(push_image(list, atlas, landscape(picture, ImageFit::Fill), false, 0.0));
  // Contain scales by 0.5 to 100 × 50, centred at y = 20 + (100 - 50) / 2 = 45. The radius 40 is
  // then limited to 25, half the drawn height; Fill covers the whole box and keeps 40.
  EXPECT_EQ(list.instances[0].rect, (Vec4{10, 45, 100, 50}));
  EXPECT_EQ(list.instances[0].radii, (Vec4{25, 25, 0, 0}));
  EXPECT_EQ(list.instances[1].radii, (Vec4{40, 40, 0, 0}));
}

TEST(PushImage, NothingUntilThePictureIsDecoded) {
  ImageAtlas atlas;
  const LiveImage not_decoded;
  DisplayList list;
  EXPECT_FALSE(push_image(list, atlas, landscape(not_decoded, ImageFit::Cover), false, 0.0));
  EXPECT_TRUE(list.instances.empty());
}

TEST(ImageSnapStrength, FullAtTheNodesOwnSizeAndNoneWhenDrawnScaled) {
  EXPECT_EQ(image_snap_strength(false, 1), 1);
  // 1.015625 is 1 + 1/64, a scale so near 1 that half the strength is left; at 1.5 none is.
  EXPECT_FLOAT_EQ(image_snap_strength(false, 1.015625f), 0.5f);
  EXPECT_EQ(image_snap_strength(false, 1.5f), 0);
  EXPECT_EQ(image_snap_strength(true, 1), 0);
}

}  // namespace
}  // namespace tarn
