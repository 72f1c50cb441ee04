#pragma once

#include <optional>

#include "tarn/window/host/drag_image.h"
#include "tarn/window/host/gpu_window.h"

namespace tarn {

// The element's pixels of the window's current frame, drawn again into a
// texture of its own and read back once, at the start of a drag; none when
// the surface's format is not 8-bit RGBA or BGRA, the box misses the
// window, or the GPU does not answer within its limit.
[[nodiscard]] std::optional<ExportedDragImage> render_drag_image(GpuWindow& window,
                                                                 const GpuFrameInput& input,
                                                                 Rect box, float scale);

}  // namespace tarn
