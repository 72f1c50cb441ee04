#pragma once

#include <atomic>
#include <cstdint>

namespace tarn {

// The renderer's verdict on whether text may blend by channel on the
// window's surface.
enum class SubpixelStatus : std::uint8_t {
  NotYetKnown,
  // The renderer's subpixel pipeline is ready for its target.
  Allowed,
  // It cannot be: the device or the pipeline refused.
  NotAllowed,
};

// Written by the renderer, read when the text settles its render mode each
// frame.
std::atomic<SubpixelStatus>& gpu_subpixel_status();

}  // namespace tarn
