#pragma once

// What a player tells the painted frame that stepped it.

#include <cstdint>
#include <optional>

#include "tarn-media/playback_state.h"

namespace tarn {

struct PaintReport {
  // When the player next needs a frame.
  std::optional<MediaInstant> next_wake;
  std::uint64_t version = 0;
  // Playing: the frame loop keeps running, or wakes at `next_wake`.
  bool wants_frames = false;
};

}  // namespace tarn
