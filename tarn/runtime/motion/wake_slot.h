#pragma once

#include <memory>
#include <utility>

#include "tarn-core/live.h"

namespace tarn {

// The runtime's holder of its current wake record, which other threads
// set to ask for a frame, and whether a frame is being waited for.
struct WakeSlot {
  WakeSlot() : target(std::make_shared<WakeTarget>([] {})) {}

  // Takes a pending wake, clearing bit 0 only.
  bool take_pending() { return target->take_pending(); }
  [[nodiscard]] std::uint8_t flags() const { return target->flags.load(std::memory_order_relaxed); }

  std::shared_ptr<WakeTarget> target;
  bool waiting = false;
};

}  // namespace tarn
