#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

// A piece of text put at a column of a text grid row, spanning `width`
// columns (at least 1).
struct GridRun {
  std::uint16_t column = 0;
  std::uint16_t width = 1;
  std::string text;
};

struct GridRow {
  std::string text;
  std::vector<GridRun> runs;
};

// Where one character of a row's text stands: its cell's column, and the
// cell's width on the cell's first character (0 on the others).
struct GridChar {
  std::uint16_t column = 0;
  std::uint16_t width = 0;

  friend bool operator==(const GridChar&, const GridChar&) = default;
};

struct GridRowText {
  std::string text;
  std::vector<GridChar> chars;
};

// The row as plain text for assistive technology, with every character
// traced to its column. Trailing blank cells are dropped.
GridRowText grid_row_text(const GridRow& row);

}  // namespace tarn
