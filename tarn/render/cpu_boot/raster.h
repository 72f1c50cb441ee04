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

}  // namespace tarn
