#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/cycle_state.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {
struct MotionState;
}

namespace tarn {

// A video element's surface as the frame's surface list places it.
struct VideoEntry {
  Vec4 rect;                     // x, y, width, height
  Vec4 radii;                    // top-left first
  std::array<uint8_t, 3> fit{};  // fit and alignment, passed through
  uint8_t surface_mode = 0;
  std::shared_ptr<NativeSurface> surface;
};

// Appends the surface between the records drawn so far and those after,
// clipped like the node; the radii word of its fade follows once the
// node's content is painted.
void push_video_entry(DisplayList& list, const VideoEntry& entry, const Vec4& clip,
                      const ClipFade& fade, float opacity);

// What a surface's next-frame query answers for its current frame.
struct VideoFrameDue {
  enum class Kind : uint8_t { NoFrame, Unknown, At };

  Kind kind = Kind::NoFrame;
  double at = 0.0;  // on the runtime clock, for `At`
  uint64_t identity = 0;
  bool pending = false;
};

// What a paint pass gathers of the videos it draws.
struct VideoPass {
  // Changes whenever a drawn video shows another frame.
  uint64_t signature = 0;
  uint8_t redraw = 0;
  std::optional<EarliestWake> earliest_wake;
};

// Takes in the current frame of a video whose surface is keyed
// `surface_key`: a frame due later asks for a wake then (noting
// time-dependent motion), one due now or at no known time asks for a
// redraw while it is pending.
void note_video_frame(VideoPass& pass, PaintCycleState& cycle, const VideoFrameDue& due,
                      uint64_t surface_key, double clock, double motion_time, float time_scale);

// Steps the player of a drawn video for the frame shown at the motion
// clock (its instant when the clock runs live) and notes what it reports.
// Every drawn video is stepped every frame: a new player gets its first
// picture from that very step.
void step_video(VideoPass& pass, PaintCycleState& cycle, const NativeSurface& surface,
                const MotionState& motion);

}  // namespace tarn
