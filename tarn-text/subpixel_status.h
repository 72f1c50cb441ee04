#pragma once

#include <atomic>
#include <cstdint>

namespace tarn {

// Whether text may blend by channel on the window: 1 once the renderer's
// subpixel pipeline is ready for its target, 2 when it cannot be, 0 before
// either. Written by the renderer, read when the text settles its render
// mode each frame; one byte, written whole.
std::atomic<std::uint8_t>& gpu_subpixel_status();

}  // namespace tarn
