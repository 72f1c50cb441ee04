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

// Settles an announced expectation and answers how a resize to `size`
// (logical) goes on: rescaled when both sides lie strictly within one
// point of the announced size, else in full.
[[nodiscard]] MetricsCall settle_resize(ResizeExpectation& expectation, LogicalPair size);

}  // namespace tarn
