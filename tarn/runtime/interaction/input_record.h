#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

// Input waiting for the next frame, the pending pointer record (dropped
// when the window goes inactive), and the dispatch's own log and count of
// state changes.
struct InputRecord {
  std::vector<QueuedInput> input_queue;
  std::optional<Point> pending_pointer;
  std::vector<std::string> input_log;
  bool input_log_on = false;
  std::uint64_t state_change_count = 0;
};

}  // namespace tarn
