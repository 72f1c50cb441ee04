/*
 * Gives a text grid to the accessibility tree as one text run per visible row. grid_row_nodes
 * counts the rows that fit the element, lets row_with_break complete each row's text, and has
 * row_node turn it into a node with bounds, character lengths and cell positions. Text and cells
 * must stay in step throughout, because row_node pairs the k-th decoded character with the k-th
 * cell. The caret is looked up in the row's text before any break or padding is added.
 */
#include "tarn/runtime/a11y/a11y_grid_rows.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/utf8.h"
#include "tarn/a11y/roles.h"
#include "tarn/el/text_grid.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_text_nodes.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

// How many rows the element's laid-out height shows, a part row counting.
std::size_t shown_rows(const RetainedNode& element, const TextGrid& grid) {
  const double height = std::max(element.laid_rect[3] - element.laid_rect[1], 0.0f);
  // A row height below 1 counts as 1, which keeps the division defined. A height of 50 with rows
  // of 20 gives 2.5, so three rows are shown if the grid has them.
  const double row = std::max(static_cast<double>(grid.row_height), 1.0);
  return std::min(grid.rows.size(), static_cast<std::size_t>(std::ceil(height / row)));
}

std::uint16_t end_column(const GridRowText& text) {
  if (text.chars.empty()) return 0;
  const GridChar& cell = text.chars.back();
  // A cell of width 0 still takes up one column here, so what is appended next doesn't land on top
  // of it.
  return static_cast<std::uint16_t>(cell.column + std::max<std::uint16_t>(cell.width, 1));
}

// The row's text and cells: a row that ends gets a line feed in a cell of
// its own unless it is the last row shown; a row that wraps is padded with
// spaces to the grid's width, so that its line reads on into the next.
GridRowText row_with_break(const GridRow& row, bool last, std::uint16_t columns) {
  GridRowText text = grid_row_text(row);
  const std::uint16_t end = end_column(text);
  if (text.wraps) {
    // With 10 columns and text that ends at column 8, two spaces are added, at columns 8 and 9.
    // Each one adds one character and one cell, which keeps the two lists in step.
    for (std::uint16_t c = end; c < columns; ++c) {
      text.text += ' ';
      text.chars.push_back({c, 1});
    }
    return text;
  }
  if (last) return text;
  text.text += '\n';
  text.chars.push_back({end, 0});
  return text;
}

// The caret's character in its row: the first cell that reaches past its
// column, else the row's cell count.
std::uint32_t caret_character(const GridRow& row, std::uint16_t column) {
  const GridRowText text = grid_row_text(row);
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const GridChar& cell = text.chars[i];
    // For cells at columns 0, 1 and 3, the second two columns wide, a caret at column 2 gives
    // index 1, as 1 + 2 > 2. A caret at column 7 passes them all and gives 3, where the line feed
    // or the first padding space sits if the row has one.
    if (cell.column + std::max<std::uint16_t>(cell.width, 1) > column) {
      return static_cast<std::uint32_t>(i);
    }
  }
  return static_cast<std::uint32_t>(text.chars.size());
}

atspi::Node row_node(const RetainedNode& element, const TextGrid& grid, std::size_t i,
                     const GridRowText& row, const A11yPlacement& placement) {
  atspi::Node n;
  n.role = A11yRole::TextRun;
  const double x = element.laid_rect[0] + placement.offset_x;
  const double y = element.laid_rect[1] + placement.offset_y;
  // The bottom of row i and the top of row i + 1 come from the same expression, so neighbouring
  // rows meet without a gap after snapping.
  n.bounds =
      atspi::Rect{snap_to_32nd(x), snap_to_32nd(y + static_cast<double>(i) * grid.row_height),
                  snap_to_32nd(grid.column_count * grid.column_width + x),
                  snap_to_32nd(y + static_cast<double>(i + 1) * grid.row_height)};
  std::u32string chars;
  for (std::size_t at = 0; at < row.text.size();) {
    const base::Utf8Char c = base::decode_utf8(row.text, at);
    // At least one byte is consumed each time, so the loop ends even if the decoder reports a
    // length of 0.
    const std::size_t length = std::max<std::size_t>(c.length, 1);
    chars.push_back(c.code_point);
    n.char_lengths.push_back(static_cast<std::uint8_t>(length));
    at += length;
  }
  for (std::size_t k = 0; k < n.char_lengths.size(); ++k) {
    // Characters without a cell of their own get a default one, which keeps the three character
    // lists equally long.
    const GridChar cell = k < row.chars.size() ? row.chars[k] : GridChar{};
    n.char_positions.push_back(static_cast<float>(cell.column) * grid.column_width);
    n.char_widths.push_back(static_cast<float>(cell.width) * grid.column_width);
  }
  n.word_starts = run_word_starts(chars, 0, chars.size());
  n.value = row.text;
  return n;
}

}  // namespace

std::vector<std::uint8_t> run_word_starts(std::span<const char32_t> chars, std::size_t start,
                                          std::size_t end) {
  std::vector<std::uint8_t> starts;
  end = std::min(end, chars.size());
  const auto white = [&](std::size_t i) { return u_isUWhiteSpace(static_cast<UChar32>(chars[i])); };
  for (std::size_t i = start; i < end; ++i) {
    if (white(i)) continue;
    // The look back may reach before start: for "ab cd", a start of 3 finds a word at 3, while a
    // start of 1 doesn't count the b, because a precedes it.
    if (i == 0 || white(i - 1))
      starts.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(i, 255)));
  }
  return starts;
}

std::vector<std::pair<std::uint64_t, atspi::Node>> grid_row_nodes(const RetainedNode& element,
                                                                  const TextGrid& grid,
                                                                  const A11yPlacement& placement,
                                                                  atspi::Node& element_node) {
  std::vector<std::pair<std::uint64_t, atspi::Node>> out;
  const std::uint64_t element_id = element_node_id(element.node_id);
  const std::size_t rows = shown_rows(element, grid);
  for (std::size_t i = 0; i < rows; ++i) {
    // Last means the last row shown, not the grid's last: when 3 of 100 rows fit, the row with
    // index 2 goes without a line feed.
    const GridRowText row = row_with_break(*grid.rows[i], i + 1 == rows, grid.column_count);
    const std::uint64_t id = text_run_node_id(element_id, i + 1);
    out.emplace_back(id, row_node(element, grid, i, row, placement));
    if (grid.caret && grid.caret->shown && grid.caret->row == i) {
      const atspi::TextPosition at{id, caret_character(*grid.rows[i], grid.caret->column)};
      // Both ends are the same position, so nothing is selected. If the caret is hidden or its row
      // isn't shown, the element's selection stays as the caller left it.
      element_node.text_selection = atspi::TextSelection{at, at};
    }
  }
  return out;
}

}  // namespace tarn
