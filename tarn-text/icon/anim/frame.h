#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/anim/sample.h"

namespace tarn::icon {

struct ResolvedStyle {
  float stroke_width = 1.0f;
  float miter_limit = 4.0f;
  float fill_opacity = 1.0f;
  float stroke_opacity = 1.0f;
  IconPaint fill = IconPaint::Unset;
  LineCap line_cap = LineCap::Butt;
  LineJoin line_join = LineJoin::Miter;
  IconPaint stroke = IconPaint::None;
  FillRule fill_rule = FillRule::NonZero;
};

struct AnimGroupFrame {
  Matrix matrix;
  ResolvedStyle style;
  bool visible = true;
  bool owns_layer = false;
};

struct AnimOpacityLayer {
  std::vector<uint8_t> coverage;
  float opacity;
};

// Working lists of the frame renderer, reused between frames.
struct AnimScratch {
  std::vector<uint8_t> shape;  // the shape rasteriser's scratch coverage
  std::vector<AnimOpacityLayer> layers;
  std::vector<AnimatedTarget> targets;
  std::vector<AnimGroupFrame> groups;
};

inline constexpr size_t MAX_OPACITY_LAYERS = 8;

// Draws the frame of document time t into `mask` (cleared, size² bytes).
FrameActivity render_animated_frame(const AnimatedIconDoc& doc, uint32_t size, float pixel_scale,
                                    float offset_x, float offset_y, double t, double now,
                                    std::span<uint8_t> mask, AnimScratch& scratch);

ResolvedStyle resolve_icon_style(const ResolvedStyle& parent, const IconStyle& own,
                                 const AnimatedTarget& target);

// The static renderer's entry: the icon's frame at time 0, or why not.
using AnimatedRaster = std::variant<std::vector<uint8_t>, AnimNotAnimated, AnimInvalid>;
AnimatedRaster rasterize_animated_icon(const IconSource& icon, uint32_t size, float pixel_scale,
                                       float offset_x, float offset_y);

}  // namespace tarn::icon
