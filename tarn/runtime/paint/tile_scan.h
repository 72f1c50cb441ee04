#pragma once

// Scans over the CPU renderer's byte-per-tile grids (1 marks a tile).

#include <cstdint>
#include <optional>
#include <span>

namespace tarn {

// Moves `column` to the next marked tile of `row` before `end`; false, with
// `column` at `end`, when there is none.
[[nodiscard]] bool next_marked_tile(std::span<const std::uint8_t> row, std::uint32_t& column,
                                    std::uint32_t end);

struct GridCell {
  std::uint32_t row = 0;
  std::uint32_t column = 0;

  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The first marked cell of rows [`row`, `row_end`) within columns
// [`column_first`, `column_end`) of a grid `stride` bytes a row; `row` is
// left at the row of the cell, or at `row_end`.
[[nodiscard]] std::optional<GridCell> next_marked_cell(std::span<const std::uint8_t> grid,
                                                       std::uint32_t& row, std::uint32_t row_end,
                                                       std::uint32_t column_first,
                                                       std::uint32_t column_end,
                                                       std::uint32_t stride);

}  // namespace tarn
