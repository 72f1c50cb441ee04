#pragma once

// Animated PNG by our own walk of its acTL, fcTL and fdAT chunks, since
// Debian's libpng reads no APNG: each frame's data becomes a PNG stream of
// its own for libpng, its rectangle checked against the canvas before it is
// decoded, and the frames are composed on the canvas with the file's blend
// and disposal.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/result.h"

namespace tarn {

struct ApngInfo {
  uint32_t width = 0, height = 0;  // the canvas: the image header's size
  uint32_t frames = 0;             // as the animation control says
  uint32_t plays = 0;              // 0: forever
};

struct ApngFrame {
  std::span<const uint8_t> canvas;  // the whole canvas after this frame, straight RGBA
  double delay_ms = 0.0;
};

// None when the bytes are not an animated PNG: no PNG header, or no valid
// animation control before the image data.
[[nodiscard]] std::optional<ApngInfo> read_apng_info(std::span<const uint8_t> bytes);

// Hands out each composed frame in turn; `on_frame` answers whether to go
// on. The caller has checked the canvas against the decode limits. Fails when the first frame
// cannot be read; a fault after it ends the walk with the frames handed out.
using ApngFrameSink = std::function<bool(const ApngFrame&)>;
base::Result<void> read_apng_frames(std::span<const uint8_t> bytes, const ApngInfo& info,
                                    const ApngFrameSink& on_frame);

}  // namespace tarn
