#pragma once

// Backdrop blur on the CPU: the GPU's dual-filter pyramid (13-tap down
// filter, 9-tap tent on the way up) reproduced over the frame as painted so
// far, so that the first frames match the GPU's.

#include "tarn/render/cpu_boot/pool.h"
#include "tarn/render/cpu_boot/raster/context.h"

namespace tarn {

[[nodiscard]] BlurResult blur_backdrop(const BackdropPlan& plan, const FrameTarget& frame,
                                       HalfRounding rounding, PaintPool& pool);

// The record's colour at pixel centre p.
[[nodiscard]] Vec4 sample_backdrop(const Instance& record, const ClipRecord& clip,
                                   const BlurResult& result, Point p);

}  // namespace tarn
