#pragma once

// The bounds every still decode checks from the file's header, before any
// library allocates pixel memory.

#include <cstdint>

#include "base/result.h"

namespace tarn {

inline constexpr uint64_t kMaxDecodeBytes = 268'435'456;

// Each side within 1..=8192, and the output (counted in the file's own
// channels and bytes per channel) plus the decoder's known working set
// within 256 MiB.
[[nodiscard]] base::Result<void> check_decode_limits(uint64_t width, uint64_t height,
                                                     uint64_t bytes_per_pixel,
                                                     uint64_t working_set);

}  // namespace tarn
