#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarn {

struct El;

// The parent's side of measuring a child along the column.
struct ChildMeasureContext {
  float outer = 0.0f;
  float inner = 0.0f;
  float fixed_sum = 0.0f;  // the fixed extents of all children
  bool distribute = false;
};

// A child's fixed extent along the column: its height in points, else 0.
[[nodiscard]] float fixed_child_extent(const El& child);
// The extent a child may take: never negative, unbounded (+inf) for an
// absolute child without both vertical insets in points.
[[nodiscard]] float child_available_extent(const ChildMeasureContext& context, const El& child);

struct ParentLink {
  bool has_parent = false;
  std::uint32_t parent = 0;
};
// The start index and its ancestors, nearest first; empty without a start.
[[nodiscard]] std::vector<std::uint32_t> ancestor_chain(std::optional<std::uint32_t> start,
                                                        std::span<const ParentLink> links);

// The rewind tape's slot of a removed entry in a slot map.
inline constexpr std::uint32_t kRemovedSlot = 0xFFFFFFFF;
// Moves every entry to `map[slot]`, dropping those that map to kRemovedSlot.
void tape_slots_remap(std::unordered_map<std::uint64_t, std::uint32_t>& table,
                      std::span<const std::uint32_t> map);

}  // namespace tarn
