/*
 * Flattens a grid row into plain text by laying it out as one cell per column. The head text fills
 * the cells first, the runs then overwrite theirs in order, and the cells left after trimming are
 * written out with the column of their characters.
 */
#include "tarn/el/text_grid.h"

#include <unicode/uchar.h>

#include "base/fatal.h"
#include "base/utf8.h"

namespace tarn {

namespace {

struct Cell {
  std::string text;
  std::uint16_t width = 1;  // 0: covered by the run to its left
};

std::vector<Cell> base_cells(std::string_view text) {
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < text.size();) {
    // One code point takes one column, however wide it is drawn.
    base::Utf8Char c = base::decode_utf8(text, i);
    cells.push_back({std::string(text.substr(i, c.length)), 1});
    i += c.length;
  }
  return cells;
}

void place_run(std::vector<Cell>& cells, const GridRun& run) {
  // With width 0 the padding below could stop short of the run's own column, and the write to it
  // would be out of bounds.
  if (run.width == 0) base::fatal("text grid run of width 0");
  std::size_t end = std::size_t{run.column} + run.width;
  while (cells.size() < end)
    cells.push_back({" ", 1});
  // Over "abcdef", a run "X" at column 1 with width 3 replaces "bcd": the row reads "aXef", at
  // columns 0, 1, 4, 5.
  cells[run.column] = {run.text, run.width};
  for (std::size_t c = std::size_t{run.column} + 1; c < end; ++c)
    cells[c] = {"", 0};
}

// Empty once Unicode White_Space is trimmed.
bool blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    base::Utf8Char c = base::decode_utf8(text, i);
    if (!u_isUWhiteSpace(static_cast<UChar32>(c.code_point))) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

GridRowText grid_row_text(const GridRow& row) {
  std::vector<Cell> cells = base_cells(row.text);
  for (const GridRun& run : row.runs)
    place_run(cells, run);
  // Covered cells are empty and so count as blank; a trailing run keeps its full width on its
  // first character.
  while (!cells.empty() && blank(cells.back().text))
    cells.pop_back();
  GridRowText out;
  out.wraps = row.wraps;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const Cell& cell = cells[column];
    bool first = true;
    for (std::size_t i = 0; i < cell.text.size();) {
      base::Utf8Char c = base::decode_utf8(cell.text, i);
      out.text.append(cell.text, i, c.length);
      out.chars.push_back(
          {static_cast<std::uint16_t>(column), first ? cell.width : std::uint16_t{0}});
      first = false;
      i += c.length;
    }
  }
  return out;
}

}  // namespace tarn
