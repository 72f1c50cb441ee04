#pragma once

#include <optional>
#include <vector>

#include "platform/flexgrid/geometry.h"
#include "platform/flexgrid/style.h"

// Grid item placement (CSS Grid Layout 1 §8): line placements resolved
// against the explicit grid and the auto-placement algorithm.
namespace flexgrid::grid {

// A grid item's grid-row and grid-column.
struct ItemLines {
  Line<GridPlacement> row;
  Line<GridPlacement> column;
};

// Track indices in the final grid, end exclusive.
struct ItemArea {
  Line<int> row;
  Line<int> column;
};

struct PlacedGrid {
  std::vector<ItemArea> areas;  // one per item, in order
  int row_count = 0;
  int column_count = 0;
  // The track index that starts at explicit line 1: implicit tracks
  // before the explicit grid come first.
  int row_shift = 0;
  int column_shift = 0;
};

[[nodiscard]] PlacedGrid place_grid_items(const FullStyle& grid,
                                          const std::vector<ItemLines>& items);

// The explicit-grid line (line 1 is 0) a line or named-line placement
// names; none for auto and spans.
[[nodiscard]] std::optional<int> explicit_line(const FullStyle& grid, const GridPlacement& g,
                                               bool is_start, bool rows);

}  // namespace flexgrid::grid
