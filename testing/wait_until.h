#pragma once

#include <chrono>
#include <functional>

namespace testing {

// Polls `done` until it holds or `limit` passes; whether it held. No wait
// for a peer in a test lasts longer than 5 s.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace testing
