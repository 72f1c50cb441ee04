#pragma once

#include <cstdint>

#include "tarn-core/instance.h"

namespace tarn {

// How a scaled image fills its rectangle.
enum class ImageFit : uint8_t {
  Contain = 0,  // the whole image fits, aligned inside
  Cover = 1,    // the image covers the rectangle, its overflow cut by the alignment
  Fill = 2,     // the whole image stretched over the whole rectangle
};

// Where along an axis an image lies in its rectangle.
enum class ImageAlign : uint8_t { Start = 0, Center = 1, End = 2 };

struct FittedImage {
  Vec4 rect;    // x, y, width, height in device pixels
  Vec4 window;  // left, top, right, bottom as fractions of the image
};

struct ImageFitting {
  ImageFit fit = ImageFit::Fill;
  bool natural_size = false;  // one image pixel per device pixel, cut to the rectangle
  ImageAlign align_x = ImageAlign::Center;
  ImageAlign align_y = ImageAlign::Center;

  friend bool operator==(const ImageFitting&, const ImageFitting&) = default;
};

// Where an image of `width` × `height` pixels goes inside `rect` and which
// part of it shows; `snap` (0 to 1) pulls a whole-pixel rectangle's result
// that far towards whole device pixels.
[[nodiscard]] FittedImage fit_image(const ImageFitting& fitting, const Vec4& rect, uint32_t width,
                                    uint32_t height, float snap);

}  // namespace tarn
