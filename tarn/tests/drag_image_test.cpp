#include "tarn/window/host/drag_image.h"

#include <gtest/gtest.h>

#include "tarn-image/png/png.h"

namespace tarn {
namespace {

std::vector<std::uint8_t> drag_image_png(std::uint32_t w, std::uint32_t h,
                                         std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < w * h; ++i)
    pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return *encode_rgba_png(w, h, pixels);
}

// Where each placement puts a 40 × 20 pixel image at scale 2 (20 × 10
// points), and the pixel under the pointer: clamped to the image's edges.
TEST(DragImage, PlacementsGiveTheHotSpotUnderThePointer) {
  struct Row {
    const char* name;
    DragPlacement placement;
    std::optional<Point> display_size;
    Point pointer;
    std::int32_t hot_x;
    std::int32_t hot_y;
  };
  const Row rows[] = {
      {"centred, pointer in the centre", drag_placement::Centered{}, {}, {50, 50}, 20, 10},
      {"at the element", drag_placement::AtElement{}, {}, {105, 52.5f}, 20, 10},
      {"at the element, pointer outside", drag_placement::AtElement{}, {}, {90, 200}, 0, 20},
      {"at a point", drag_placement::At{{10, 10}}, {}, {15, 12.5f}, 10, 5},
      {"at a point, pointer past the right", drag_placement::At{{10, 10}}, {}, {500, 10}, 40, 0},
      {"displayed at another size", drag_placement::At{{0, 0}}, Point{40, 40}, {20, 20}, 20, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DragImage image;
    image.png = drag_image_png(40, 20, {10, 20, 30, 255});
    image.pointer = row.pointer;
    image.element = {100, 50, 10, 5};
    image.display_size = row.display_size;
    image.placement = row.placement;
    const std::optional<wsys::DragPicture> picture = drag_picture_of(image, 2.0f);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 40u);
    EXPECT_EQ(picture->height, 20u);
    EXPECT_EQ(picture->hot_x, row.hot_x);
    EXPECT_EQ(picture->hot_y, row.hot_y);
  }
}

// The picture window takes premultiplied BGRA; without pixels that decode
// there is no picture.
TEST(DragImage, PictureIsPremultipliedBgraAndNeedsAnImage) {
  DragImage image;
  image.png = drag_image_png(1, 1, {255, 0, 0, 128});
  image.element = {0, 0, 1, 1};
  const std::optional<wsys::DragPicture> picture = drag_picture_of(image, 1.0f);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bgra, (std::vector<std::uint8_t>{0, 0, 128, 128}));

  image.png = std::vector<std::uint8_t>{1, 2, 3};
  EXPECT_FALSE(drag_picture_of(image, 1.0f));
  image.png.reset();
  EXPECT_FALSE(drag_picture_of(image, 1.0f));
}

TEST(DragImage, PixelRectKeepsTheVisiblePart) {
  struct Row {
    Rect box;
    float scale;
    std::optional<PixelRect> want;
  };
  const Row rows[] = {
      {{10, 10, 20, 10}, 1.0f, PixelRect{10, 10, 30, 20}},
      {{10.2f, 10.7f, 20, 10}, 1.5f, PixelRect{15, 16, 46, 32}},
      {{-5, 90, 20, 20}, 1.0f, PixelRect{0, 90, 15, 100}},  // partly outside
      {{150, 10, 20, 10}, 1.0f, std::nullopt},              // wholly outside
      {{10, 10, 0, 10}, 1.0f, std::nullopt},                // empty
  };
  for (const Row& row : rows)
    EXPECT_EQ(drag_pixel_rect(row.box, row.scale, 100, 100), row.want)
        << row.box.x << "," << row.box.y;
}

// Frame pixels are premultiplied: a see-through pixel goes out as zeros, a
// half-covered one with its straight colour, in RGBA whatever the frame's
// channel order.
TEST(DragImage, FramePixelsAreReadBackStraightInRgba) {
  struct Row {
    const char* name;
    std::array<std::uint8_t, 4> frame;
    FrameFormat format;
    std::array<std::uint8_t, 4> want;
  };
  using C = FrameChannels;
  using T = FrameTransfer;
  constexpr FrameAlpha kPre = FrameAlpha::Premultiplied;
  const Row rows[] = {
      {"opaque BGRA", {30, 20, 10, 255}, {C::Bgra, T::Srgb, kPre}, {10, 20, 30, 255}},
      {"opaque RGBA", {10, 20, 30, 255}, {C::Rgba, T::Plain, kPre}, {10, 20, 30, 255}},
      {"transparent", {9, 9, 9, 0}, {C::Bgra, T::Plain, kPre}, {0, 0, 0, 0}},
      {"half, plain", {0, 0, 64, 128}, {C::Bgra, T::Plain, kPre}, {128, 0, 0, 128}},
      // Linear 0.5 × 0.5 = 0.25 is stored as sRGB 137; straight, about
      // linear 0.5, sRGB 187.
      {"half, sRGB", {0, 0, 137, 128}, {C::Bgra, T::Srgb, kPre}, {187, 0, 0, 128}},
      // An opaque window shows the bytes whatever its alpha byte holds.
      {"opaque window", {30, 20, 10, 0}, {C::Bgra, T::Srgb, FrameAlpha::Opaque}, {10, 20, 30, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> out = straight_rgba(row.frame, 4, 1, 1, row.format);
    EXPECT_EQ(out, std::vector<std::uint8_t>(row.want.begin(), row.want.end()));
  }
}

// A 4 × 3 frame with a pitch wider than its rows: the export is the box's
// pixels only, as a PNG with its size and origin in points.
TEST(DragImage, ExportReadsTheBoxOutOfTheFrame) {
  constexpr std::size_t kPitch = 20;
  std::vector<std::uint8_t> frame(kPitch * 3, 0);
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 4; ++x) {
      std::uint8_t* px = frame.data() + y * kPitch + x * 4;
      px[0] = static_cast<std::uint8_t>(x);  // blue
      px[1] = static_cast<std::uint8_t>(y);  // green
      px[2] = 200;                           // red
      px[3] = 255;
    }
  const std::optional<ExportedDragImage> image =
      export_drag_image(frame, kPitch, 4, 3, {0.5f, 0.5f, 1.0f, 1.0f}, 2.0f, FrameFormat{});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, (Point{1.0f, 1.0f}));
  EXPECT_EQ(image->origin, (Point{0.5f, 0.5f}));
  const base::Result<RgbaImage> decoded = decode_png_bytes(image->png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->height, 2u);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{200, 1, 1, 255, 200, 1, 2, 255,  //
                                                        200, 2, 1, 255, 200, 2, 2, 255}));
  EXPECT_FALSE(export_drag_image(frame, kPitch, 4, 3, {10, 10, 1, 1}, 1.0f, FrameFormat{}));
}

// Flattening lays each pixel over the background in linear light; what
// does not decode stays as it was.
TEST(DragImage, FlattenLaysThePictureOverTheBackground) {
  const std::vector<std::uint8_t> half_white = drag_image_png(1, 1, {255, 255, 255, 128});
  const std::vector<std::uint8_t> flat = flatten_drag_image(half_white, Color{0, 0, 0, 1});
  const base::Result<RgbaImage> decoded = decode_png_bytes(flat);
  ASSERT_TRUE(decoded);
  // 128 / 255 of linear white is sRGB 188.
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{188, 188, 188, 255}));

  const std::vector<std::uint8_t> junk{1, 2, 3};
  EXPECT_EQ(flatten_drag_image(junk, Color{0, 0, 0, 1}), junk);
}

TEST(DragImage, EncodeRefusesAnEmptyOrMismatchedPicture) {
  EXPECT_FALSE(encode_rgba_png(0, 1, {}));
  const std::vector<std::uint8_t> three(3, 0);
  EXPECT_FALSE(encode_rgba_png(1, 1, three));
  const std::vector<std::uint8_t> four{1, 2, 3, 4};
  const std::optional<std::vector<std::uint8_t>> png = encode_rgba_png(1, 1, four);
  ASSERT_TRUE(png);
  EXPECT_EQ(decode_png_bytes(*png)->pixels, four);
}

}  // namespace
}  // namespace tarn
