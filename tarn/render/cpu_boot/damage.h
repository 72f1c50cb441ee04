#pragma once

// The damage of a CPU frame: its repainted bins as at most eight rectangles.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

inline constexpr size_t kMaxCpuDamageRects = 8;

// `bins` sorted ascending; runs of neighbouring bins in a row become one
// rectangle, and a run under an equal one above extends it.
[[nodiscard]] std::vector<PixelBounds> damage_rects_from_bins(std::span<const uint32_t> bins,
                                                              uint32_t across, uint32_t width,
                                                              uint32_t height);

// Merges the pair that adds the least uncovered area until at most eight
// rectangles remain.
void merge_damage_rects(std::vector<PixelBounds>& rects);

}  // namespace tarn
