/*
 * Works out the vertical room a child may take, follows parent links upwards, and renumbers the
 * slots in a table. The three jobs share no state. Looping links and slots outside the map end in
 * base::fatal.
 */
#include "tarn/el/commit_helpers.h"

#include <algorithm>
#include <limits>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

constexpr std::uint8_t kHiddenBit = 0x04;  // in the packed style's display bits

// The compact position code sits in bits 3 and 4 of display_bits; the full style is consulted as
// well when the style is boxed.
bool placed_absolutely(const El& child, const flexgrid::FullStyle& full) {
  auto code = static_cast<std::uint8_t>((child.style.display_bits >> 3) & 3u);
  bool compact = code == static_cast<std::uint8_t>(flexgrid::Position::Absolute);
  return compact || (child.style.is_boxed() && full.position == flexgrid::Position::Absolute);
}

}  // namespace

float fixed_child_extent(const El& child) {
  bool points = ((child.style.units >> 2) & 3u) == PackedStyle::kUnitPoints;
  return points ? child.style.height : 0.0f;
}

float child_available_extent(const ChildMeasureContext& context, const El& child) {
  flexgrid::FullStyle full = unpack_layout_style(child.style);
  float extent;
  if (placed_absolutely(child, full)) {
    const flexgrid::Length& top = full.inset.top;
    const flexgrid::Length& bottom = full.inset.bottom;
    bool both_points =
        top.kind() == flexgrid::Length::Points && bottom.kind() == flexgrid::Length::Points;
    // With outer 200, top 10 and bottom 30 the child gets 160.
    extent = both_points ? context.outer - top.value() - bottom.value()
                         : std::numeric_limits<float>::infinity();
  } else if ((child.style.display_bits & kHiddenBit) != 0 || !context.distribute) {
    extent = context.inner;
  } else {
    // The child's own fixed height is given back to it: inner 300, fixed_sum 120 and a height of
    // 40 leave 300 - (120 - 40) = 220.
    extent = context.inner - (context.fixed_sum - fixed_child_extent(child));
  }
  return std::max(extent, 0.0f);
}

std::vector<std::uint32_t> ancestor_chain(std::optional<std::uint32_t> start,
                                          std::span<const ParentLink> links) {
  std::vector<std::uint32_t> chain;
  if (!start) return chain;
  std::uint32_t current = *start;
  chain.push_back(current);
  while (current < links.size() && links[current].has_parent) {
    current = links[current].parent;
    // Without a loop the chain holds at most one entry per link plus a last index beyond the span,
    // so a longer one must repeat.
    if (chain.size() > links.size()) base::fatal("ancestor chain loops");
    chain.push_back(current);
  }
  return chain;
}

void tape_slots_remap(std::unordered_map<std::uint64_t, std::uint32_t>& table,
                      std::span<const std::uint32_t> map) {
  for (auto it = table.begin(); it != table.end();) {
    if (it->second >= map.size()) base::fatal("tape slot beyond the slot map");
    it->second = map[it->second];
    // Erasing returns the next entry, which keeps the loop valid. With the map {0, kRemovedSlot,
    // 1}, slot 2 becomes 1 and slot 1 is dropped.
    it = it->second == kRemovedSlot ? table.erase(it) : std::next(it);
  }
}

}  // namespace tarn
