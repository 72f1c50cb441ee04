#include "tarn/runtime/paint/line_extents.h"

#include <algorithm>

namespace tarn {
namespace {

// An item takes the larger of its padding and border and its margin box,
// whose size is the larger of its size and its minimum.
float item_length(const ItemAxisExtent& e) {
  float size = 0.0f;
  if (e.size && e.min_size) {
    size = std::max(*e.size, *e.min_size);
  } else if (e.size || e.min_size) {
    size = e.size ? *e.size : *e.min_size;
  }
  return std::max(e.padding_border, size + e.margins);
}

float line_length(const StackLine& line, StackAxis axis, float gap) {
  float length = 0.0f;
  for (const StackItemExtent& item : line)
    length += item_length(item.axes[static_cast<std::size_t>(axis)]);
  if (line.size() > 1) length += gap * static_cast<float>(line.size() - 1);
  return length;
}

float longest(std::span<const StackLine> lines, StackAxis axis, float gap, float start) {
  float best = start;
  for (const StackLine& line : lines) {
    const float length = line_length(line, axis, gap);
    if (length > best) best = length;  // false for NaN
  }
  return best;
}

}  // namespace

float longest_line_length(std::span<const StackLine> lines, flexgrid::FlexDirection direction,
                          float gap) {
  const bool across =
      direction == flexgrid::FlexDirection::Row || direction == flexgrid::FlexDirection::RowReverse;
  return longest(lines, across ? StackAxis::Horizontal : StackAxis::Vertical, gap, 0.0f);
}

float line_extent_max(std::span<const StackLine> lines, const std::array<float, 2>& gaps,
                      StackAxis axis, float start) {
  return longest(lines, axis, gaps[static_cast<std::size_t>(axis)], start);
}

}  // namespace tarn
