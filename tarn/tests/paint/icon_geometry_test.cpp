/*
 * Checks where content_icon_geometry puts an icon, how large it draws it and at what size it is
 * rastered. The tests share one input whose x lies a quarter pixel off the grid and change only
 * the facts under test. That offset shows whether a result was snapped, since 10.25 either
 * survives or becomes 10.
 */
#include "tarn/runtime/paint/content/icon_geometry.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// A 24-pixel icon whose box starts at x = 10.25.
IconGeometryInput icon_at_quarter() {
  IconGeometryInput in;
  // Box and content coincide, so there is no padding, and y is already whole, so only x can show
  // snapping.
  in.box_min = in.content_min = {10.25f, 4};
  in.box_max = in.content_max = {34.25f, 28};
  in.icon_size = 24;
  return in;
}

TEST(ContentIconGeometry, AStillIconSnapsToWholePixelsAndAMovingOneStaysWhereItIs) {
  const IconGeometry still = content_icon_geometry(icon_at_quarter());
  EXPECT_EQ(still.x, 10);
  EXPECT_EQ(still.y, 4);
  EXPECT_EQ(still.size, 24);
  EXPECT_EQ(still.raster_size, 24u);

  IconGeometryInput moving = icon_at_quarter();
  moving.moving = true;
  const IconGeometry drawn = content_icon_geometry(moving);
  EXPECT_EQ(drawn.x, 10.25f);
  EXPECT_EQ(drawn.size, 24);
  EXPECT_EQ(drawn.raster_size, 24u);

  IconGeometryInput spun = icon_at_quarter();
  spun.rotation = 0.3f;
  EXPECT_EQ(content_icon_geometry(spun).x, 10.25f) << "a turned icon is never snapped";
}

TEST(ContentIconGeometry, AtItsOwnScaleTheIconGrowsToTheBoxAndScaledItRastersAtItsScale) {
  IconGeometryInput in = icon_at_quarter();
  in.moving = true;
  in.content_min = {14.25f, 8};  // padded by 4
  in.content_max = {30.25f, 24};
  // The content is 16 pixels wide, but the result is the box's 34.25 - 10.25 = 24.
  EXPECT_EQ(content_icon_geometry(in).size, 24) << "a whole-pixel icon size grows to the box";
  in.icon_size = 16.3f;
  EXPECT_EQ(content_icon_geometry(in).size, 16) << "an icon size off the pixel grid does not";

  IconGeometryInput scaled = icon_at_quarter();
  scaled.node_scale = 2;
  scaled.raster_scale = 2;
  // The box now spans 58.25 - 10.25 = 48, which is the icon size 24 times the node scale 2.
  scaled.box_max = scaled.content_max = {58.25f, 52};  // 48 pixels
  const IconGeometry g = content_icon_geometry(scaled);
  EXPECT_EQ(g.size, 48);
  EXPECT_EQ(g.raster_size, 48u) << "rastered at the node's scale";
  // Once the node scale is not followed, the raster size is 24 × 1.5 = 36, whatever the box
  // measures.
  scaled.follows_node_scale = false;
  scaled.raster_scale = 1.5f;
  EXPECT_EQ(content_icon_geometry(scaled).raster_size, 36u) << "the icon size at the raster scale";
}

TEST(ContentIconGeometry, FrameScaledContentDrawsAtItsContentSize) {
  IconGeometryInput in = icon_at_quarter();
  in.frame_scaled = true;
  in.content_max = {30.25f, 20};  // 20 × 16
  const IconGeometry g = content_icon_geometry(in);
  // The shorter content side sets the size.
  EXPECT_EQ(g.size, 16);
  EXPECT_EQ(g.raster_size, 16u);
  // The icon is centred on the box, not on the content: (10.25 + 34.25) / 2 = 22.25, less half of
  // 16, gives 14.25. It stays off the grid although nothing moves.
  EXPECT_EQ(g.x, 22.25f - 8);
}

}  // namespace
}  // namespace tarn
