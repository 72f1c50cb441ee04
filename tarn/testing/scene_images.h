#pragma once

// The picture test harness's image store: the image atlas kind 7 records
// draw from, on one small RGBA page that the CPU renderer reads as its
// image 0. Pictures are placed at their own size, left to right in shelves.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tarn-core/image.h"
#include "tarn/render/cpu_boot/shade.h"

namespace tarn::testing {

class SceneImages final : public ImageAtlas {
 public:
  static constexpr std::uint32_t kPageSize = 512;

  SceneImages();

  std::optional<ImageSlot> place_image_in_atlas(const SharedImage& image, float width,
                                                float height) override;

  // The page as the CPU renderer's image rows, every row marked changed.
  [[nodiscard]] std::vector<ImageRowSpan> image_rows() const;

 private:
  // Premultiplied RGBA, kPageSize² texels.
  std::vector<std::uint8_t> page_;
  // Held, so an address is never reused for another picture.
  std::vector<std::pair<SharedImage, ImageSlot>> placed_;
  std::uint32_t shelf_x_ = 0;
  std::uint32_t shelf_y_ = 0;
  std::uint32_t shelf_height_ = 0;
};

}  // namespace tarn::testing
