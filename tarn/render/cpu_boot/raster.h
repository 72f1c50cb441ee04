#pragma once

// The tile rasteriser: paints the listed bins of a frame on the
// painting-thread pool, one pass per stretch of records between backdrop
// blurs, each record through the rasteriser of its kind.

#include <cstdint>
#include <span>

#include "tarn/render/cpu_boot/pool.h"
#include "tarn/render/cpu_boot/raster/context.h"

namespace tarn {

// `thread_limit` extra painting threads may help; `shadow_masks` holds
// each record's kept shadow mask, if any.
void raster_frame(RasterStats& stats, const CpuPaintInput& input, const BinLayout& layout,
                  const FrameTarget& target, std::span<const uint32_t> bins, PaintPool& pool,
                  uint32_t thread_limit, std::span<const ShadowMask* const> shadow_masks);

// One record over `region` of the current bin (inside the record's bounds).
void raster_instance(RasterContext& cx, uint32_t index, const PixelRect& region);

// The columns of the pixels whose centres lie in [lo, hi], clamped to
// [first, end); (end, end) when lo > hi.
[[nodiscard]] std::pair<uint32_t, uint32_t> pixel_centres_between(float lo, float hi,
                                                                  uint32_t first, uint32_t end);

// The same columns, each checked to lie in [lo, hi] as a clip's row
// compares them, so that the clip lets all of them through whole.
[[nodiscard]] std::pair<uint32_t, uint32_t> clip_open_columns(float lo, float hi, uint32_t first,
                                                              uint32_t end);

}  // namespace tarn
