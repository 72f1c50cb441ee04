#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/memo/reuse_record.h"
#include "tarn/memo/store.h"

namespace tarn {

// A reused region's run of contiguous slots in the flat element list, with
// the identities of its first and last element.
struct ReuseRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  std::uint64_t first_id = 0;
  std::uint64_t last_id = 0;
  SharedPath region;
};

// `new_slots[old]` is the new slot of an old slot, none when it did not
// survive. A range stays only while its run is whole and contiguous.
void reuse_ranges_remap(std::vector<ReuseRange>& ranges,
                        std::span<const std::optional<std::uint64_t>> new_slots);
// One range of the above: whether it stays (renumbered).
[[nodiscard]] bool reuse_range_remap(ReuseRange& range,
                                     std::span<const std::optional<std::uint64_t>> new_slots);

// The runs a commit moved, as a range looks up the first one whose old run
// holds all of it. A commit that takes runs over in tree order lists their
// old runs ascending and apart, and then at most one can hold a range: it
// is found by a binary search, so that following every range costs a log
// each rather than a scan of all moves. Other lists are scanned in order.
class MoveLookup {
 public:
  explicit MoveLookup(std::span<const ReuseRecord> moves);
  [[nodiscard]] const ReuseRecord* containing(const ReuseRange& range) const;

 private:
  std::span<const ReuseRecord> moves_;
  bool ordered_ = false;
};

// Follows the runs the commit moved: a range takes the first move whose old
// run holds all of it; unless that move kept its paths, the identities are
// read again from `ids`, the new list's element identities. A range no move
// holds is dropped.
void reuse_ranges_move(std::vector<ReuseRange>& ranges, std::span<const ReuseRecord> moves,
                       std::span<const std::uint64_t> ids);
// One range of the above: whether it stays (moved).
[[nodiscard]] bool reuse_range_move(ReuseRange& range, const MoveLookup& moves,
                                    std::span<const std::uint64_t> ids);

}  // namespace tarn
