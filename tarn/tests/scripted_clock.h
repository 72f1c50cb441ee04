// A frame clock for tests: it moves only when the test advances it.
#pragma once

#include <chrono>

#include "tarn/runtime/frame/frame_clock.h"

namespace tarn::test {

struct ScriptedClock {
  Instant start = std::chrono::steady_clock::now();
  double now = 0.0;
  void advance(double seconds) { now += seconds; }
  [[nodiscard]] Instant instant() const {
    return start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::duration<double>(now));
  }
};

}  // namespace tarn::test
