#include "tarn/runtime/paint/content/image.h"

#include <gtest/gtest.h>

#include <memory>

#include "tarn-text/tests/paint/paint_fakes.h"

namespace tarn {
namespace {

ImageDraw landscape(ImageFit fit) {
  ImageDraw d;
  d.image = std::make_shared<RgbaImage>();
  d.width = 200;
  d.height = 100;
  d.fitting = ImageFitting{fit, false, ImageAlign::Center, ImageAlign::Center};
  d.box = Vec4{10, 20, 100, 100};
  d.radii = Vec4{40, 40, 0, 0};
  d.opacity = 0.5f;
  return d;
}

TEST(PushImage, CoverShowsTheMiddleOfTheImageFromItsAtlasPlace) {
  fakes::PlacingImages atlas;
  DisplayList list;
  ASSERT_TRUE(push_image(list, atlas, landscape(ImageFit::Cover)));
  ASSERT_EQ(atlas.requests.size(), 1u);
  EXPECT_EQ(atlas.requests[0], (std::pair{200.0f, 100.0f})) << "the whole image at its drawn scale";
  const Instance& r = list.instances.at(0);
  EXPECT_EQ(r.rect, (Vec4{10, 20, 100, 100}));
  EXPECT_EQ(r.params, (Vec4{1, 7, 1, 1}));
  EXPECT_EQ(r.fill, (Vec4{0, 0, 0, 0.5f}));
  // The atlas holds the 200 × 100 picture at (64, 128): its middle half shows.
  EXPECT_EQ(r.uv, (Vec4{64 + 50, 128, 100, 100}));
  EXPECT_EQ(r.radii, (Vec4{40, 40, 0, 0}));
}

TEST(PushImage, CornersStayInsideTheDrawnImageExceptWhenItFillsTheBox) {
  fakes::PlacingImages atlas;
  DisplayList list;
  ASSERT_TRUE(push_image(list, atlas, landscape(ImageFit::Contain)));
  ASSERT_TRUE(push_image(list, atlas, landscape(ImageFit::Fill)));
  EXPECT_EQ(list.instances[0].rect, (Vec4{10, 45, 100, 50}));
  EXPECT_EQ(list.instances[0].radii, (Vec4{25, 25, 0, 0}));
  EXPECT_EQ(list.instances[1].radii, (Vec4{40, 40, 0, 0}));
}

TEST(PushImage, NothingUntilTheAtlasPlacesIt) {
  fakes::NoImages atlas;
  DisplayList list;
  EXPECT_FALSE(push_image(list, atlas, landscape(ImageFit::Cover)));
  EXPECT_TRUE(list.instances.empty());
}

TEST(ImageSnapStrength, FullAtTheNodesOwnSizeAndNoneWhenDrawnScaled) {
  EXPECT_EQ(image_snap_strength(false, 1), 1);
  EXPECT_FLOAT_EQ(image_snap_strength(false, 1.015625f), 0.5f);
  EXPECT_EQ(image_snap_strength(false, 1.5f), 0);
  EXPECT_EQ(image_snap_strength(true, 1), 0);
}

}  // namespace
}  // namespace tarn
