#pragma once

// A scroll container in the paint walk: the soft edges its children
// inherit, and the offset its content is drawn at, snapped to a sixty-
// fourth of a device pixel without flicker while a scroll reverses.

#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/scroll/edge_fades.h"

namespace tarn {

class Runtime;
struct ScrollState;

// `v` on the fine grid of 64 steps per device pixel.
[[nodiscard]] float snap_to_fine_grid(float v, float device_scale);

// The vertical offset the content is drawn at for a scroll offset `y`,
// with the entry's paint snap state moved on; `at_bottom` when the content
// rests within half a point of `bottom`.
float paint_vertical_offset(ScrollState& entry, double y, std::optional<double> bottom,
                            float device_scale);

// A visited scroll container, in device pixels.
struct ScrollContainerNode {
  std::uint32_t index = 0;
  Vec4 clip = kUnboundedClip;
  Vec4 drawn;
  float drawn_scale = 1.0f;
};

// What the container hands its children: the soft edges of its scroll
// fades, and how far their origin moves up and left.
struct ScrollContainerPaint {
  std::optional<EdgeFadesResult> fades;
  float shift_y = 0.0f;
  float shift_x = 0.0f;
};

[[nodiscard]] ScrollContainerPaint paint_scroll_container(Runtime& rt,
                                                          const ScrollContainerNode& node);

}  // namespace tarn
