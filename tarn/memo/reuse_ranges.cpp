/*
 * Renumbers reused ranges after the element list changed, either through a map of slots or through
 * the runs a commit moved. Each list function erases the ranges its single-range counterpart
 * rejects, and reuse_ranges_move builds one MoveLookup so that the order check runs once for all
 * of them.
 */
#include "tarn/memo/reuse_ranges.h"

#include <algorithm>
#include <iterator>

#include "base/fatal.h"
#include "tarn/memo/reuse_record.h"

namespace tarn {

namespace {

std::optional<std::uint64_t> slot_of(std::span<const std::optional<std::uint64_t>> map,
                                     std::uint64_t slot) {
  return slot < map.size() ? map[slot] : std::nullopt;
}

bool move_holds(const ReuseRecord& m, const ReuseRange& r) {
  return m.old_start <= r.first && r.first + r.count <= m.old_start + m.count;
}

bool ascending_apart(std::span<const ReuseRecord> moves) {
  for (std::size_t i = 1; i < moves.size(); ++i) {
    // Runs that touch still pass: [0, 3) followed by [3, 5) gives 3 > 3, which is false.
    if (moves[i - 1].old_start + moves[i - 1].count > moves[i].old_start) return false;
  }
  return true;
}

}  // namespace

MoveLookup::MoveLookup(std::span<const ReuseRecord> moves)
    : moves_(moves), ordered_(ascending_apart(moves)) {}

const ReuseRecord* MoveLookup::containing(const ReuseRange& r) const {
  if (!ordered_) {
    const auto found =
        std::ranges::find_if(moves_, [&](const ReuseRecord& m) { return move_holds(m, r); });
    return found == moves_.end() ? nullptr : &*found;
  }
  const auto after = std::ranges::upper_bound(moves_, r.first, {}, &ReuseRecord::old_start);
  if (after == moves_.begin()) return nullptr;
  // The last run starting at or before r.first. With old runs [0, 4) and [10, 15), the range [11,
  // 13) gets the second and is held; [5, 6) gets the first and is not.
  const ReuseRecord& m = *std::prev(after);
  return move_holds(m, r) ? &m : nullptr;
}

bool reuse_range_remap(ReuseRange& r, std::span<const std::optional<std::uint64_t>> new_slots) {
  if (r.count == 0) return false;
  std::optional<std::uint64_t> first = slot_of(new_slots, r.first);
  std::optional<std::uint64_t> last = slot_of(new_slots, r.first + r.count - 1);
  // Only the two ends are looked up. Three slots from 4 whose ends land on 9 and 11 now start at
  // 9; ends on 9 and 12 drop the range.
  if (!first || !last || *last != *first + r.count - 1) return false;
  r.first = *first;
  return true;
}

void reuse_ranges_remap(std::vector<ReuseRange>& ranges,
                        std::span<const std::optional<std::uint64_t>> new_slots) {
  std::erase_if(ranges, [&](ReuseRange& r) { return !reuse_range_remap(r, new_slots); });
}

bool reuse_range_move(ReuseRange& r, const MoveLookup& moves, std::span<const std::uint64_t> ids) {
  const ReuseRecord* move = r.count == 0 ? nullptr : moves.containing(r);
  if (!move) return false;
  // The offset within the run is kept: slot 12 in a run moved from 10 to 30 becomes 32.
  r.first = move->new_start + (r.first - move->old_start);
  if (move->path_unchanged) return true;
  std::uint64_t last = r.first + r.count - 1;
  // `last` is not below r.first, so this one test bounds both reads of `ids`.
  if (last >= ids.size()) base::fatal("reused run beyond the element list");
  r.first_id = ids[r.first];
  r.last_id = ids[last];
  return true;
}

void reuse_ranges_move(std::vector<ReuseRange>& ranges, std::span<const ReuseRecord> moves,
                       std::span<const std::uint64_t> ids) {
  const MoveLookup lookup(moves);
  std::erase_if(ranges, [&](ReuseRange& r) { return !reuse_range_move(r, lookup, ids); });
}

}  // namespace tarn
