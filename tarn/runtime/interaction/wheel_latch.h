#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tarn-core/shape.h"

namespace tarn {

// Where the steps of one wheel latch go: nowhere yet, to the element that
// took them, or to direct scrolling along the vertical axis or of one
// horizontal container.
struct WheelToNothing {};
struct WheelToElement {
  std::string path;
};
struct WheelToVertical {};
struct WheelToHorizontal {
  std::uint64_t node_id = 0;
};
using WheelTarget =
    std::variant<WheelToNothing, WheelToElement, WheelToVertical, WheelToHorizontal>;

// The last vertical notch of the current latch.
struct WheelNotch {
  static constexpr std::uint8_t kNone = 2;  // no notch yet in this latch

  std::uint64_t node_id = 0;
  Point point;
  bool down = false;  // dy < 0
  std::uint8_t gliding = kNone;
  double time = 0.0;
};

// The runtime's wheel latch: which steps belong together, so that a wheel
// movement keeps going to what its first step reached.
struct WheelLatch {
  enum class State : std::uint8_t { PhaseLess = 0, Started = 1, Resumed = 2, Ended = 3 };
  enum class Mode : std::uint8_t { Unknown = 0, Notched = 1, Smooth = 2 };

  // Phase-less steps further apart than this begin a new latch; phased
  // sequences live longer.
  static constexpr double kPhaseLessGap = 0.1;
  static constexpr double kPhasedGap = 1.0;
  // A smooth wheel stays smooth across whole-line steps this close.
  static constexpr double kSmoothHold = 0.5;
  // The marker latch time of phase-less steps.
  static constexpr double kPhaseLessMark = 1.0;

  State state = State::PhaseLess;
  State previous = State::PhaseLess;
  double latch_time = 0.0;
  double last_step = 0.0;
  std::uint32_t id = 0;
  std::uint32_t counter = 0;
  std::uint32_t previous_id = 0;
  WheelTarget target;
  WheelTarget previous_target;
  Mode mode = Mode::Unknown;
  double mode_time = 0.0;
  WheelNotch last_notch;

  // Takes a new id; the old target is kept for the old id only while a
  // wheel event of it waits in the queue.
  void restart(bool old_event_queued);
  // The target slot of latch `latch_id`; an id that is neither the
  // current nor the previous one takes the previous slot, empty.
  WheelTarget& target_of(std::uint32_t latch_id);
};

// The vertical container plain wheel steps go to, held across the steps of
// one movement.
struct ScrollLatch {
  static constexpr double kHold = 0.5;       // seconds
  static constexpr float kDistance = 10.0f;  // logical units

  std::uint64_t container = 0;
  double time = 0.0;
  Point point;
  bool negative = false;
  // None: no latch; otherwise whether the step that set it moved the offset.
  std::optional<bool> moved;
};

}  // namespace tarn
