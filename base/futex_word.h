#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace base {

// A 32-bit counter that threads wait on for a change of a shared record:
// writers change the record under its own lock, then `bump` after releasing
// it; a waiter reads the counter under that lock, releases it and waits
// for the value to move. Unlike `std::atomic::wait` every wait has a limit.
class FutexWord {
 public:
  [[nodiscard]] std::uint32_t load() const { return word_.load(std::memory_order_acquire); }

  // Returns when the word no longer holds `seen`, when woken, or after
  // `limit`; spurious returns are possible, so callers re-read the record.
  void wait(std::uint32_t seen, std::chrono::nanoseconds limit) const;

  // Increments the word and wakes every waiter.
  void bump();

 private:
  std::atomic<std::uint32_t> word_{0};
};

}  // namespace base
