#include "tarn/window/host/resize_expectation.h"

#include <cmath>

namespace tarn {

MetricsCall settle_resize(ResizeExpectation& expectation, LogicalPair size) {
  if (expectation.state != ResizeExpectation::State::Announced) return MetricsCall::Full;
  expectation.state = ResizeExpectation::State::Settled;
  const bool near = std::fabs(size.width - expectation.expected.width) < 1.0f &&
                    std::fabs(size.height - expectation.expected.height) < 1.0f;
  return near ? MetricsCall::Rescaled : MetricsCall::Full;
}

}  // namespace tarn
