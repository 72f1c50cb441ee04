/*
 * Turns the moved reuse records into index ranges, cut to the given length and sorted by start.
 */
#include "tarn/runtime/motion/release.h"

namespace tarn {

std::vector<IndexRange> moved_ranges(std::span<const ReuseRecord> records, std::uint64_t length) {
  std::vector<IndexRange> ranges;
  for (const ReuseRecord& r : records) {
    if (r.moved != 1 || r.count == 0) continue;
    // With length 10, a start of 8 and a count of 4 give 8 to 10.
    const std::uint64_t end = std::min(r.old_start + r.count, length);
    if (r.old_start < end) ranges.push_back({r.old_start, end});
  }
  std::ranges::stable_sort(ranges, {}, &IndexRange::start);
  return ranges;
}

}  // namespace tarn
