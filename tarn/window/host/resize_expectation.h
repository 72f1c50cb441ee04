#pragma once

#include <cstdint>

#include "tarn/window/window_spec.h"

namespace tarn {

// What the host expects of the next resize. A size request announces the
// logical size it asked for; the resize that answers it settles the
// expectation.
struct ResizeExpectation {
  // Below announced, nothing is expected yet; a minimised window settles it.
  enum class State : std::uint8_t { Open = 0, Announced = 2, Settled = 3 };
  State state = State::Open;
  LogicalPair expected;
};

// How a resize reaches the runtime's metrics.
enum class MetricsCall : std::uint8_t {
  Full,
  // The window system's answer to an announced size, off by rounding only.
  Rescaled,
};

// Where the frame of a window's new size is, within the turn that brought
// the size.
enum class ResizeFrame : std::uint8_t {
  None,
  // No frame has laid the view out at the new size yet.
  Due,
  // A frame of the turn has; what its layout reported (a scroll bar's
  // thumb takes its track's new length) waits for the next frame.
  Drawn,
};

// Settles an announced expectation and answers how a resize to `size`
// (logical) goes on: rescaled when both sides lie strictly within one
// point of the announced size, else in full.
[[nodiscard]] MetricsCall settle_resize(ResizeExpectation& expectation, LogicalPair size);

}  // namespace tarn
