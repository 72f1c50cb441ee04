#pragma once

#include <cstdint>
#include <limits>

#include "tarn-core/rect.h"

namespace tarn {

// The one touch contact the runtime follows, from its start until it ends:
// undecided while pressed, then a pointer drag, a pan of the container
// under it, or a long press.
struct TouchTrack {
  enum class State : std::uint8_t {
    Pressed = 0,
    Dragging = 1,
    Panning = 2,
    LongPressed = 3,
    Idle = 4
  };

  static constexpr float kSlop = 8.0f;  // a move must go strictly farther
  static constexpr double kLongPressDelay = 0.5;
  static constexpr double kFlingWindow = 0.1;

  State state = State::Idle;
  bool horizontal = false;
  // The vertical container under the start point, then the panned one.
  bool has_container = false;
  std::uint64_t container = 0;
  std::uint64_t contact = 0;
  Point start;
  double last_time = 0.0;
  double deadline = std::numeric_limits<double>::infinity();
  // Displacement along the pan axis at the last event.
  float last_coordinate = 0.0f;
  float velocity = 0.0f;  // units per second along the axis
};

}  // namespace tarn
