#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "tarn-core/live.h"

namespace tarn {

// The runtime's holder of its current wake record, which other threads
// set to ask for a frame, and whether a frame is being waited for.
struct WakeSlot {
  WakeSlot() : target(std::make_shared<WakeTarget>([] {})) {}

  // Installs a new wake record around the window host's waker. A slot that
  // waits for a frame takes wakes (bit 1 cleared), else it refuses them.
  void install(std::function<void()> waker) {
    target = std::make_shared<WakeTarget>(std::move(waker));
    if (!waiting) {
      target->flags.fetch_or(WakeTarget::kClosed);
      return;
    }
    std::uint8_t seen = target->flags.load();
    while (!target->flags.compare_exchange_weak(seen, seen & ~WakeTarget::kClosed)) {
    }
    if (seen == (WakeTarget::kPending | WakeTarget::kClosed)) target->wake();
  }

  // Takes a pending wake, clearing bit 0 only.
  bool take_pending() { return target->take_pending(); }
  [[nodiscard]] std::uint8_t flags() const { return target->flags.load(std::memory_order_relaxed); }

  std::shared_ptr<WakeTarget> target;
  bool waiting = false;
};

}  // namespace tarn
