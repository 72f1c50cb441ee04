#pragma once

#include <array>

namespace tarn {

struct EdgeFadeSpec;
struct EdgeFades;
struct RetainedNode;
class ScrollTable;

// Fade widths above this mark the curved profile for the Instance packer.
inline constexpr float kCurveFadeMark = 131072.0f;

struct EdgeFadeWidth {
  float width = 0.0f;
  float start_opacity = 0.0f;
};

// The fade of one edge with `distance` of content beyond it.
[[nodiscard]] EdgeFadeWidth edge_fade_width(const EdgeFadeSpec& spec, float length, double distance,
                                            float paint_scale);

// Fades and clip in the order left, top, right, bottom.
struct EdgeFadesResult {
  std::array<float, 4> fades{};
  std::array<float, 4> clip{};
};

// The fades painted at a scroll container's edges while content lies beyond
// them, and its clip moved outwards to make room for them.
[[nodiscard]] EdgeFadesResult scroll_edge_fades(const ScrollTable& table, const RetainedNode& node,
                                                const std::array<float, 4>& base_fades,
                                                const std::array<float, 4>& clip, float paint_scale,
                                                bool override_offset, double offset);

// The soft line under a stuck header with content scrolled `distance`
// points under it: the container's leading fade, `length` device pixels
// long. Its start opacity tells how far before the line the ramp starts, in
// ramp lengths.
[[nodiscard]] EdgeFadeWidth sticky_edge_fade(const EdgeFades& fades, float length, double distance,
                                             float paint_scale);

}  // namespace tarn
