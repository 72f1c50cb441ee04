#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/color.h"

namespace tarn {

struct MotionState;
struct PaintState;
struct RetainedTree;
struct WindowMetrics;

// The colour a window clears to before drawing, premultiplied: the content
// element's (`root`) background, following its colour animation.
[[nodiscard]] Color window_clear_color(const PaintState& paint, const RetainedTree& tree,
                                       const MotionState& motion,
                                       std::optional<std::uint32_t> root);

// Whether the content root's fill is dark; none when the frame colour is
// switched off or the fill is mostly transparent.
[[nodiscard]] std::optional<bool> frame_background_is_dark(const WindowMetrics& metrics,
                                                           const RetainedTree& tree,
                                                           const MotionState& motion);

// Whether what the caption strip shows behind its buttons at the top
// right is dark: the surface's clear colour with every fill the last paint
// drew over that point blended on it in paint order (the caption buttons'
// own hover fills left out). `caption_height` in logical pixels.
[[nodiscard]] bool caption_backdrop_is_dark(const WindowMetrics& metrics, const RetainedTree& tree,
                                            const PaintState& paint, const MotionState& motion,
                                            float caption_height);

}  // namespace tarn
