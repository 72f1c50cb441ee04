#pragma once

#include <cstdint>

namespace tarn {

// One wheel step as the window host hands it over: deltas in logical
// units (positive y moves toward smaller offsets), the pointer in window
// logical units.
struct WheelRecord {
  enum class Phase : std::uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };
  enum class DeltaKind : std::uint8_t { Lines = 0, Pixels = 1 };

  float dx = 0.0f;
  float dy = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  Phase phase = Phase::Moved;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool command = false;
  bool logo = false;
  // Set by the latch when a phased sequence resumed after its end.
  bool resumed = false;
  DeltaKind delta_kind = DeltaKind::Lines;
  // The delta is whole lines of a notched wheel.
  bool notched = false;
};

}  // namespace tarn
