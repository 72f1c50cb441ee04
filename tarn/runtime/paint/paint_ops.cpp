/*
 * Holds two plain loops over rectangles: one grows a bounding box for an owner, the other builds
 * edge records over an index range.
 */
#include "tarn/runtime/paint/paint_ops.h"

#include <cmath>

namespace tarn {

Vec4 owner_bounds_union(std::vector<OwnerRect>&& rects, std::uint64_t owner, Vec4 start) {
  // Moving into a local takes the storage from the caller's vector and frees it on return, even if
  // no rectangle matches.
  const std::vector<OwnerRect> taken = std::move(rects);
  for (const OwnerRect& r : taken) {
    if (r.owner != owner) continue;
    // fmin and fmax return the other operand for a NaN.
    start = {std::fmin(start.x, r.rect.x), std::fmin(start.y, r.rect.y),
             std::fmax(start.z, r.rect.z), std::fmax(start.w, r.rect.w)};
  }
  return start;
}

std::vector<EdgeRecord> scaled_edge_records(std::span<const Rect> rects,
                                            std::span<const std::uint8_t> flags, float scale,
                                            std::size_t first, std::size_t end) {
  std::vector<EdgeRecord> records;
  for (std::size_t i = first; i < end; ++i) {
    // The record is added before either bounds test, so the result has one record per index even
    // where both inputs run out.
    EdgeRecord& record = records.emplace_back();
    if (i < rects.size()) {
      const Rect& r = rects[i];
      record.values = {r.x * scale, r.y * scale, (r.x + r.width) * scale, (r.y + r.height) * scale};
    }
    record.flag = i < flags.size() ? flags[i] : 0;
  }
  return records;
}

}  // namespace tarn
