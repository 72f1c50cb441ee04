#pragma once

// GIF through giflib's record-by-record reader: each frame's rectangle is
// checked against the canvas before its lines are read, and frames are
// composed on the canvas with our own disposal.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"

namespace tarn {

struct GifFrame {
  std::vector<uint8_t> canvas;  // the whole canvas after this frame, straight RGBA
  double delay_ms = 0.0;
};

struct GifInfo {
  uint32_t width = 0, height = 0;
  bool has_loop = false;
  uint32_t loop_count = 0;  // 0: forever
};

// Reads the file frame by frame; `on_frame` answers whether to go on. Fails
// when the header cannot be read or the canvas is outside the limits; an
// error after the first frame ends the walk with the frames handed out.
using GifFrameSink = std::function<bool(const GifInfo&, GifFrame)>;
base::Result<GifInfo> read_gif(std::span<const uint8_t> bytes, const GifFrameSink& on_frame,
                               uint64_t working_set_per_canvas);

}  // namespace tarn
