#pragma once

#include <cstdint>

namespace tarn {

// Why no texture was taken from the surface; the host frame skips with it
// and the retry timer waits by it.
enum class AcquireFailure : std::uint8_t { Covered = 0, TimedOut = 1, Outdated = 2, Unusable = 3 };

}  // namespace tarn
