#include "tarn/runtime/paint/content/inline_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "tarn-core/image_atlas.h"

namespace tarn {
namespace {

// A decoded 40 × 20 picture.
LiveImage wide_picture() {
  LiveImage image;
  image.set_pixels(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255));
  return image;
}

// A picture in a 20 × 20 box at (100, 50), device scale 2, node scale 1.5
// (the box is already scaled): the frame widens the box by frame × device
// scale on every side, the picture keeps its shape centred in it, and the
// radius (× device × node scale) stops at half the shorter side.
TEST(PushInlineImage, FitsTheFramedBoxWithItsCornersLimited) {
  struct Case {
    std::string_view name;
    float frame;
    float radius;
    Vec4 rect;
    float drawn_radius;
  };
  const Case cases[] = {
      {"bare", 0.0f, 0.0f, {100, 55, 20, 10}, 0.0f},
      {"rounded", 0.0f, 1.0f, {100, 55, 20, 10}, 3.0f},
      {"framed", 2.5f, 1.0f, {95, 52.5f, 30, 15}, 3.0f},
      {"a negative frame widens nothing", -2.0f, 0.0f, {100, 55, 20, 10}, 0.0f},
      {"round to a pill", 0.0f, 40.0f, {100, 55, 20, 10}, 5.0f},
  };
  const LiveImage picture = wide_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InlineSpan span;
    span.payload = InlinePayload{InlineImage{picture, c.frame, c.radius}, nullptr, std::nullopt};
    ImageAtlas atlas;
    DisplayList list;
    push_inline_image(list, atlas, {&span, Vec4{100, 50, 20, 20}, 1.5f},
                      {.device_scale = 2.0f, .opacity = 0.5f, .clip = kUnboundedClip, .fade = {}});
    ASSERT_EQ(list.instances.size(), 1u);
    const Instance& r = list.instances[0];
    EXPECT_EQ(r.rect, c.rect);
    EXPECT_EQ(r.radii, (Vec4{c.drawn_radius, c.drawn_radius, c.drawn_radius, c.drawn_radius}));
    EXPECT_EQ(r.fill, (Vec4{0, 0, 0, 0.5f}));
    EXPECT_EQ(r.params.y, 7.0f);
  }
}

TEST(PushInlineImage, APictureNotYetDecodedDrawsNothing) {
  InlineSpan span;
  span.payload = InlinePayload{InlineImage{LiveImage{}, 0.0f, 0.0f}, nullptr, std::nullopt};
  ImageAtlas atlas;
  DisplayList list;
  push_inline_image(list, atlas, {&span, Vec4{0, 0, 20, 20}, 1.0f}, {});
  EXPECT_TRUE(list.instances.empty());
}

}  // namespace
}  // namespace tarn
