#pragma once

// The longest line of a stack's items, for the layout adapter's measuring
// of stacks that wrap.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/flexgrid/style.h"

namespace tarn {

// What an item takes along one axis.
struct ItemAxisExtent {
  float padding_border = 0.0f;  // both ends
  std::optional<float> size;
  std::optional<float> min_size;
  float margins = 0.0f;  // both ends
};

enum class StackAxis : std::uint8_t { Horizontal = 0, Vertical = 1 };

// An item's extents, horizontal then vertical.
struct StackItemExtent {
  std::array<ItemAxisExtent, 2> axes;
};

using StackLine = std::vector<StackItemExtent>;

// The length of the longest line along the stack's main axis; a line whose
// length is NaN never wins; 0 without lines.
[[nodiscard]] float longest_line_length(std::span<const StackLine> lines,
                                        flexgrid::FlexDirection direction, float gap);

// The largest line length along `axis`, at least `start`; NaN never wins.
// `gaps` are the horizontal and vertical gaps.
[[nodiscard]] float line_extent_max(std::span<const StackLine> lines,
                                    const std::array<float, 2>& gaps, StackAxis axis, float start);

}  // namespace tarn
