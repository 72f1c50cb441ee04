#pragma once

// A decoded picture and the atlas that places pictures for drawing. The
// image library owns the atlas; text and icons hand it their pictures.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarn {

struct RgbaImage {
  uint32_t width = 0, height = 0;
  bool premultiplied = false;
  std::vector<uint8_t> pixels;  // width × height × 4, rows top to bottom
};
using SharedImage = std::shared_ptr<const RgbaImage>;

// A picture whose pixels its owner may replace: a fresh id per image, a
// generation that every replacement bumps, and the pixels as a shared
// picture for the image atlas.
class LiveImage {
 public:
  LiveImage();
  // Width × height × 4 RGBA bytes, rows top to bottom.
  void set_pixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba,
                  bool premultiplied = false);

  uint64_t id() const { return id_; }
  uint64_t generation() const { return generation_; }
  // Null until pixels are set.
  const SharedImage& pixels() const { return pixels_; }

 private:
  uint64_t id_;
  uint64_t generation_ = 0;
  SharedImage pixels_;
};

// An element's handle on a shared image: empty until the image library
// has decoded the picture.
class ImageHandle {
 public:
  ImageHandle() = default;
  explicit ImageHandle(SharedImage pixels) : pixels_(std::move(pixels)) {}

  // Width and height in pixels; (0, 0) until decoded.
  [[nodiscard]] std::pair<uint32_t, uint32_t> pixel_size() const;
  // Null until decoded.
  [[nodiscard]] const SharedImage& pixels() const { return pixels_; }

 private:
  SharedImage pixels_;
};

// Where a placed picture lies: a page of the image atlas and its texels.
struct ImageSlot {
  uint32_t page = 0;
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool premultiplied = false;
  // An animated picture: when its next frame is due, on the clock of its
  // player. None for a still.
  std::optional<double> next_frame;
};

class ImageAtlas {
 public:
  virtual ~ImageAtlas() = default;
  // Places the picture for drawing at a size in device pixels (which picks
  // the mip level); none while it cannot be placed.
  virtual std::optional<ImageSlot> place_image_in_atlas(const SharedImage& image, float width,
                                                        float height) = 0;
};

}  // namespace tarn
