#pragma once

// Per-pixel evaluation of Instance records on the CPU, with the formulas and
// constants of the GPU's uber shader so that both renderers' frames agree:
// rounded-box distances, the soft-edged clip, and the colour times shape
// coverage of every kind. Positions are device pixels, sampled at pixel
// centres; colours are premultiplied RGBA. Pure, any thread.

#include <array>
#include <cstdint>
#include <span>

#include "tarn-core/instance.h"
#include "tarn-core/instance_views.h"
#include "tarn-core/shape.h"

namespace tarn {

// An RGBA8 picture as a kind 7 record samples it.
struct ImageStore {
  std::span<const uint8_t> pixels;
  uint32_t stride = 0;  // texels per row
  uint32_t rows = 0;
};

// One image of the image store with the rows its owner changed since the
// last frame.
struct ImageRowSpan {
  ImageStore store;
  uint32_t dirty = 0;  // bit 0: rows changed
  uint32_t first_dirty_row = 0;
  uint32_t end_dirty_row = 0;  // exclusive
};

[[nodiscard]] float sd_rounded(Point p, Point half, const std::array<float, 4>& radii);
[[nodiscard]] float clip_coverage(const ClipRecord& clip, Point p);
// Per edge, left, top, right, bottom: how far inside it coverage reaches 1.
[[nodiscard]] std::array<float, 4> clip_insets(const ClipRecord& clip);

// Colour × shape coverage of kinds 0, 1, 3, 4, 5, 6, 10, 11 (without the
// clip); 0 for every other kind.
[[nodiscard]] Vec4 shade_vector(const Instance& instance, InstanceKind kind, Point p);
// A kind 11 colour; without `edge` the shape's edge coverage is left out.
[[nodiscard]] Vec4 shade_gradient_segment(const Instance& instance, Point p, bool edge);
[[nodiscard]] float shadow_coverage(Point p, Point half, float sigma, float corner);
// One pixel row of a kind 1 shadow: the part of `shadow_coverage` that does
// not depend on x. `at` gives exactly what `shadow_coverage` gives outside
// its 6σ interior shortcut, which `inside` reports.
class ShadowRow {
 public:
  ShadowRow(const Instance& shadow, float y);

  [[nodiscard]] float at(float dx) const;
  // The 6σ shortcut applies at dx: coverage 0.99863125.
  [[nodiscard]] bool inside(float dx) const;
  // Half the width of the row's run of one value, and that value; no run
  // when the width is not above 0.
  [[nodiscard]] float flat_half_width() const { return plateau_limit_; }
  [[nodiscard]] float flat_value() const { return plateau_; }
  [[nodiscard]] bool inside_row() const { return inside_row_; }
  [[nodiscard]] float inside_half_width() const { return half_.x - 6.0f * sigma_; }
  // Rows with equal keys have equal coverage at every x.
  [[nodiscard]] const std::array<float, 9>& key() const { return key_; }

 private:
  Point half_;
  float sigma_ = 0;
  bool inside_row_ = false;
  std::array<float, 4> curved_{};
  std::array<float, 4> gaussian_{};
  float step_ = 0;
  float plateau_limit_ = 0;
  float plateau_ = 0;
  std::array<float, 9> key_{};
};

[[nodiscard]] Vec4 shade_image(const Instance& instance, const ImageStore& store, Point p);
[[nodiscard]] Vec4 fetch_image_texel(const ImageStore& store, int64_t x, int64_t y,
                                     bool premultiplied);

struct InnerShape {
  Point centre;
  Point half;
  std::array<float, 4> radii{};
};
// The inner edge of a box's border with per-side widths.
[[nodiscard]] InnerShape border_inner_shape(const BoxView& box, Point centre, Point half);

// sRGB decode of byte i at i, and its re-encoding at 256 + i.
[[nodiscard]] const std::array<float, 512>& srgb_table();

}  // namespace tarn
