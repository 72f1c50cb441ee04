#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/timers/retry_state.h"
#include "tarn/runtime/tooling/interaction/commit_reason.h"

namespace tarn {

// Whether the last frame left motion to settle; only Settled lets a
// window stop asking for frames.
enum class SettleState : std::uint32_t { Moving = 0, Settled = 2 };

// A value that grows at a fixed rate while the motion time runs.
struct TimedRamp {
  double value = 0.0;
  float rate = 0.0f;  // per motion second
  bool active = false;
};

// The frame step's own state between frames.
struct FrameState {
  std::optional<Instant> frame_instant;
  // Asks the frame clock for a real-time step on the next frame.
  std::uint8_t real_time_frame = 0;
  // Whether the last frame left motion to settle, and when it must settle.
  SettleState settle_state = SettleState::Moving;
  std::optional<double> settle_deadline;
  // OR of every commit's reasons since the commit step consumed them.
  CommitReasons accumulated_reasons;
  // The frame loop's live reasons, written by every layout and paint.
  std::uint16_t live_reasons = 0;
  std::optional<double> clock_override;
  double settle_target = 0.0;  // the motion time due at the settle deadline
  std::uint8_t deadline_pending = 0;
  double motion_tail = 0.0;
  float scroll_time = 0.0f;
  float scroll_step = 0.0f;
  double tail_step = 0.0;
  double last_applied_motion = 0.0;
  std::vector<TimedRamp> ramps;
  // Layout reads fall silent after four frames whose only change they were.
  bool read_silence = false;
  std::uint32_t read_idle = 0;
  std::uint32_t shaped_texts = 0;  // texts shaped during the last frame
  std::uint64_t layout_passes = 0;
  // Switches set outside the frame step.
  bool early_apply = false;
  bool caret_shown = false;
  std::uint8_t skip_tail = 0;
  std::uint8_t reveal_final = 0;
  // Dropped files waiting for the next frame.
  std::vector<QueuedInput> file_drops;
  RetryState list_retry;
  // Frames in a row that ended with a list row waiting to be revealed once
  // it is built.
  std::uint8_t row_reveal_frames = 0;
};

}  // namespace tarn
