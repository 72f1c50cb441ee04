/*
 * Runs the condition before looking at the clock, so even a zero limit gets one try, then sleeps 5
 * ms between tries.
 */
#include "testing/wait_until.h"

#include <thread>

namespace testing {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testing
