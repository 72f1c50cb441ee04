/*
 * Scans left to right, then row by row, and leaves the position in the caller's variables so that
 * a scan can resume; only a byte of exactly 1 counts as marked.
 */
#include "tarn/runtime/paint/tile_scan.h"

namespace tarn {

bool next_marked_tile(std::span<const std::uint8_t> row, std::uint32_t& column, std::uint32_t end) {
  for (; column < end; ++column) {
    if (row[column] == 1) return true;
  }
  return false;
}

std::optional<GridCell> next_marked_cell(std::span<const std::uint8_t> grid, std::uint32_t& row,
                                         std::uint32_t row_end, std::uint32_t column_first,
                                         std::uint32_t column_end, std::uint32_t stride) {
  for (; row < row_end; ++row) {
    std::uint32_t column = column_first;
    // With stride 8, row 2 starts at byte 16.
    const std::span<const std::uint8_t> bytes = grid.subspan(std::size_t{row} * stride);
    if (next_marked_tile(bytes, column, column_end)) return GridCell{row, column};
  }
  return std::nullopt;
}

}  // namespace tarn
