#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct RetainedNode;

// One byte per node of the range: 1 at or beyond `limit`, or for the
// caption element ("tarn-caption" under "tarn-frame").
[[nodiscard]] std::vector<std::uint8_t> caption_marks(std::span<const RetainedNode> nodes,
                                                      std::size_t limit);

}  // namespace tarn
