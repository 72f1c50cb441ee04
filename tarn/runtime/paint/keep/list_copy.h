#pragma once

// What keep's copies of last frame's lists share: a kept subtree copied
// at its visit and a run copied without one move their entries alike.

#include <array>
#include <cstdint>
#include <span>

#include "tarn/runtime/paint/records/keep_entry.h"

namespace tarn {

struct DisplayList;
struct InputRegions;
struct PaintCx;

// How far each region list's copied range moved.
struct RegionShifts {
  std::int64_t pointer = 0;
  std::int64_t wheel = 0;
  std::int64_t window = 0;
  std::int64_t tooltip = 0;
  std::int64_t help = 0;
};

// An entry's ranges into the lists a pass draws.
inline constexpr std::array kEntryRanges{
    &KeepEntry::instances,      &KeepEntry::pointer_regions, &KeepEntry::wheel_regions,
    &KeepEntry::window_regions, &KeepEntry::tooltip_regions, &KeepEntry::help_regions,
    &KeepEntry::drawn,          &KeepEntry::glyph_pages,     &KeepEntry::draw_items};

// How far a copied subtree's ranges and node indices moved.
struct EntryShifts {
  std::int64_t instances = 0;
  RegionShifts regions;
  std::int64_t drawn = 0;
  std::int64_t glyph_pages = 0;
  std::int64_t draw_items = 0;
  std::int64_t nodes = 0;
};

// Whether each of the entry's ranges is ordered and lies inside the lists
// and regions of one pass: what every entry a pass records holds, and so
// what a copy of last pass's entries reads.
[[nodiscard]] bool entry_within_lists(const KeepEntry& entry, const DisplayList& list,
                                      const InputRegions& regions);

// A copied subtree's entries, last pass's as they were, point into this
// pass's lists; entries nothing moved under are left as copied.
void shift_entries(std::span<KeepEntry> entries, const EntryShifts& s);

// Appends a kept subtree's part of last pass's lists, its last entry
// `old` at `p`, for the node at `i`; gives how far its ranges moved.
EntryShifts append_subtree_lists(const PaintCx& px, const KeepEntry& old, std::uint32_t i,
                                 std::uint32_t p, std::uint64_t& draw_items, bool rows_in_place);

}  // namespace tarn
