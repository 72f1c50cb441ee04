#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarn {

// How text streamed into a node fades in: when each appended chunk
// appeared (sorted by byte offset) and how long its fade lasts. Written by
// the commit as text is appended; paint only reads it.
struct TextFilling {
  std::optional<std::vector<std::pair<std::uint32_t, double>>> appear;  // (offset, time)
  float duration = 0.0f;                                                // seconds
};

// The factor the colour of the byte at `offset` is drawn with at `now`:
// an ease-out cubic over the fade, or, without a fade, 0 until the chunk
// appears and 1 from then on. Bytes before the first chunk are whole.
[[nodiscard]] float text_filling_factor(const TextFilling& filling, std::uint64_t offset,
                                        double now);

}  // namespace tarn
