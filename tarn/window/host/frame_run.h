#pragma once

// One GPU frame of a window as the host draws it: what the surface step
// answers, what the frame carries through its steps, and the renderer's
// cycle that may stand in for a runtime frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class Runtime;

// What the surface step answers: draw nothing; a full frame (size request,
// runtime frame, draw); or a frame for which the renderer's repeating
// cycle may be enough.
enum class SurfaceStepOutcome : std::uint8_t { Skip, Full, Cycle };

// What one GPU frame carries through its steps; it lives for one frame.
struct FrameRun {
  // The display-list records a cycle frame updated in place, ascending;
  // absent unless the cycle stood in for the runtime's frame.
  std::optional<std::vector<std::uint32_t>> cycle;
  bool urgent = false;
  // The surface step answered `Cycle`: a frame that fails is skipped
  // quietly, without the runtime's frame.
  bool cycle_frame = false;
  // Past the pacing of the last frame.
  bool forced = false;
  bool urgent_copy = false;
  // Ask whether the cycle stays live before running the runtime.
  bool check_cycle = false;
  // The window system asked for the window to be painted again.
  bool exposed = false;
  // A swap-chain texture was acquired in this frame: the first acquire's
  // work is done.
  bool acquired = false;
  // Blend switches made in this frame; at most two.
  std::uint8_t blend_switches = 0;
};

// Whether the frame loop stays live on a repeating cycle the renderer can
// draw alone at `instant`: the records the cycle updated in the display
// list, with the frame clock ticked to `instant`; none when the runtime's
// frame is needed.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> frame_stays_live(FrameClock& clock,
                                                                         Runtime& runtime,
                                                                         Instant instant);

}  // namespace tarn
