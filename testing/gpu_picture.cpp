/*
 * Compares a picture drawn by the GPU with the CPU's, pixel by pixel, and sorts the differences by
 * the kinds of instance covering each pixel. compare_gpu_picture first builds a mask of covering
 * kinds per pixel, then holds the largest channel difference against the loosest bound
 * gpu_kind_bound gives for those kinds. Both spans must hold width * height * 4 bytes. report()
 * turns the outcome into text.
 */
#include "testing/gpu_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testing {

using tarn::InstanceKind;

std::uint8_t gpu_kind_bound(InstanceKind kind) {
  switch (kind) {
    case InstanceKind::Shadow:
    case InstanceKind::InsetShadow:
    case InstanceKind::Layer:
    case InstanceKind::BackdropBlur:
      return 2;
    case InstanceKind::Box:
    case InstanceKind::Glyph:
    case InstanceKind::VerticalGradient:
    case InstanceKind::Stroke:
    case InstanceKind::Triangle:
    case InstanceKind::Image:
    case InstanceKind::DashedBorder:
    case InstanceKind::GradientStop:
      return 1;
    default:
      // Kinds not listed above must match exactly.
      return 0;
  }
}

PictureComparison compare_gpu_picture(std::span<const std::uint8_t> gpu,
                                      std::span<const std::uint8_t> cpu, std::uint32_t width,
                                      std::uint32_t height,
                                      std::span<const tarn::Instance> instances) {
  PictureComparison comparison;
  constexpr int kKinds = 14;
  std::vector<std::uint16_t> covering(std::size_t{width} * height, 0);
  for (const tarn::Instance& instance : instances) {
    auto kind = tarn::kind_of(instance);
    if (!kind) continue;
    tarn::PixelBounds b = tarn::instance_pixel_bounds(instance, width, height);
    // A backdrop blur record covers no pixels of the uber shader's, but its
    // own composite draws inside its rect.
    if (kind == InstanceKind::BackdropBlur) {
      const tarn::Vec4& r = instance.rect;
      // The rect is x, y, width, height, widened by a pixel on each side. With x 10.5 and width 20
      // the columns run from 9 up to, but not including, 32.
      b = {static_cast<std::int32_t>(std::floor(r.x)) - 1,
           static_cast<std::int32_t>(std::floor(r.y)) - 1,
           static_cast<std::int32_t>(std::ceil(r.x + r.z)) + 1,
           static_cast<std::int32_t>(std::ceil(r.y + r.w)) + 1};
    }
    // Clipped to the picture, since an instance may reach past its edges and the index below would
    // leave the mask array.
    for (std::int32_t y = std::max(b.y0, 0); y < std::min<std::int32_t>(b.y1, height); ++y) {
      for (std::int32_t x = std::max(b.x0, 0); x < std::min<std::int32_t>(b.x1, width); ++x) {
        // One bit per kind, so 14 kinds fit in 16 bits and overlapping instances of one kind count
        // once.
        covering[std::size_t(y) * width + x] |= std::uint16_t(1u << static_cast<int>(*kind));
      }
    }
  }
  KindDifference per_kind[kKinds];
  for (int k = 0; k < kKinds; ++k)
    per_kind[k].kind = static_cast<InstanceKind>(k);
  // Just a filler: report() prints this record as "uncovered" and does not read its kind.
  comparison.uncovered.kind = InstanceKind::Effect;
  for (std::size_t pixel = 0; pixel < covering.size(); ++pixel) {
    int largest = 0;
    for (int c = 0; c < 4; ++c)
      largest = std::max(largest, std::abs(int(gpu[pixel * 4 + c]) - int(cpu[pixel * 4 + c])));
    if (largest == 0) continue;
    std::uint16_t kinds = covering[pixel];
    // Stays 0 for an uncovered pixel, where any difference is over. Under a Box and a Shadow it
    // becomes max(1, 2) = 2, so a difference of 2 passes and 3 is over.
    int bound = 0;
    for (int k = 0; k < kKinds; ++k) {
      if (kinds & (1u << k))
        bound = std::max<int>(bound, gpu_kind_bound(static_cast<InstanceKind>(k)));
    }
    bool over = largest > bound;
    // Counts the pixel once, whereas each covering kind counts it below, so the totals per kind
    // can add up to more than this.
    comparison.over_bound += over ? 1 : 0;
    auto count = [&](KindDifference& d) {
      ++d.differing;
      d.over_bound += over ? 1 : 0;
      d.largest = std::max(d.largest, largest);
    };
    if (kinds == 0) count(comparison.uncovered);
    for (int k = 0; k < kKinds; ++k) {
      if (kinds & (1u << k)) count(per_kind[k]);
    }
  }
  for (const KindDifference& d : per_kind) {
    if (d.differing > 0) comparison.kinds.push_back(d);
  }
  return comparison;
}

std::string PictureComparison::report() const {
  std::ostringstream out;
  for (const KindDifference& d : kinds) {
    out << "kind " << static_cast<int>(d.kind) << ": " << d.differing << " differing, "
        << d.over_bound << " over the bound, largest " << d.largest << "\n";
  }
  if (uncovered.differing > 0) {
    // No count over the bound here: with a bound of 0 it would equal the differing count.
    out << "uncovered: " << uncovered.differing << " differing, largest " << uncovered.largest
        << "\n";
  }
  return out.str();
}

}  // namespace testing
