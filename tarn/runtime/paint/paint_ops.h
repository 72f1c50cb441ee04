#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/rect.h"
#include "tarn/el/records.h"

namespace tarn {

// A rectangle (left, top, right, bottom) drawn for an owner.
struct OwnerRect {
  std::uint64_t owner = 0;
  Vec4 rect;
};

// `start` grown to every rectangle of `owner` in `rects`, which are used
// up; a NaN edge takes the other side's value.
[[nodiscard]] Vec4 owner_bounds_union(std::vector<OwnerRect>&& rects, std::uint64_t owner,
                                      Vec4 start);

// Edge records for indices [first, end): each rectangle's edges times
// `scale` with the index's flag; an index past the rectangles gives zero
// edges, past the flags flag 0.
[[nodiscard]] std::vector<EdgeRecord> scaled_edge_records(std::span<const Rect> rects,
                                                          std::span<const std::uint8_t> flags,
                                                          float scale, std::size_t first,
                                                          std::size_t end);

}  // namespace tarn
