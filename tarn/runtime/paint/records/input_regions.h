#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"

namespace tarn {

struct PointerRegion {
  std::uint64_t node_id = 0;
  Vec4 rect;

  friend bool operator==(const PointerRegion&, const PointerRegion&) = default;
};

enum class TooltipKind : std::uint64_t { Element = 0, Link = 1 };

// `pointer_count` is the pointer-region count when the node's regions
// began: every pointer region at or above it lies above this one.
struct TooltipRegion {
  Vec4 rect;
  std::uint64_t node_id = 0;
  std::uint64_t pointer_count = 0;
  TooltipKind kind = TooltipKind::Element;
  std::uint64_t link = 0;  // for link tooltips

  friend bool operator==(const TooltipRegion&, const TooltipRegion&) = default;
};

struct HelpRegion {
  Vec4 rect;
  std::uint64_t node_id = 0;
  std::uint64_t pointer_count = 0;

  friend bool operator==(const HelpRegion&, const HelpRegion&) = default;
};

// The region lists of one paint pass.
struct InputRegions {
  std::vector<PointerRegion> pointer_regions;
  std::vector<PointerRegion> wheel_regions;
  std::vector<Vec4> window_regions;  // window coordinates
  std::vector<TooltipRegion> tooltip_regions;
  std::vector<HelpRegion> help_regions;
  // The first node in paint order whose tooltip shows always.
  std::optional<std::uint64_t> pinned_tooltip;

  void clear();
};

}  // namespace tarn
