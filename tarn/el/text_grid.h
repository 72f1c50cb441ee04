#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/shape.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// Where a grid text stands in the row when its alignment is on.
enum class GridAlign : std::uint8_t { Start = 0, Center = 1, End = 2 };

// Where a grid text's base direction comes from: the grid element's own
// direction, or a fixed one.
enum class GridDirection : std::uint8_t { FollowNode = 0, LeftToRight = 1, RightToLeft = 2 };

// How one text of a grid row is set: the row's head text or a cell's.
struct GridTextStyle {
  std::vector<TextSpan> spans;
  float font_size = 13.0f;
  float line_height = 0.0f;  // logical pixels; 0 or less: 1.25 × the font size
  Color color = kWhite;
  GridAlign align = GridAlign::Start;
  bool align_off = false;  // the text starts at the grid's left edge
  bool wrap = false;       // the head text breaks at the grid's width
  GridDirection direction = GridDirection::FollowNode;
};

// A piece of text put at a column of a text grid row, spanning `width`
// columns (at least 1).
struct GridRun {
  std::uint16_t column = 0;
  std::uint16_t width = 1;
  std::string text;
  GridTextStyle style{};
};

// A colour behind the columns [first, end) of a row.
struct GridBackground {
  Color color;
  std::uint16_t first = 0;
  std::uint16_t end = 0;
};

// What painting keeps of a row between frames: its shaped texts and the
// records it was last drawn as. Defined by the paint code.
struct GridRowCaches;

// A row's caches belong to the row as it was drawn: a copy of the row, made
// to be changed, starts without them.
struct GridCacheSlot {
  GridCacheSlot() = default;
  GridCacheSlot(const GridCacheSlot&) {}
  GridCacheSlot& operator=(const GridCacheSlot&) {
    caches.reset();
    return *this;
  }
  GridCacheSlot(GridCacheSlot&&) noexcept = default;
  GridCacheSlot& operator=(GridCacheSlot&&) noexcept = default;
  ~GridCacheSlot() = default;

  std::shared_ptr<GridRowCaches> caches;
};

// One row: the head text `text` spanning the row, drawn under the runs put
// at their columns, the coloured column ranges behind them and an optional
// shape drawn over them.
struct GridRow {
  std::string text;
  std::vector<GridRun> runs;
  GridTextStyle style{};  // of the head text
  std::vector<GridBackground> backgrounds{};
  std::optional<base::Rc<Shape>> shape{};
  // The row's text goes on in the next row: a line wrapped at the grid's
  // width rather than ended.
  bool wraps = false;
  mutable GridCacheSlot caches{};
};

// Where a grid's caret stands, and whether it is shown now.
struct GridCaret {
  std::uint32_t row = 0;
  std::uint16_t column = 0;
  bool shown = true;
};

// Rows of text on fixed columns, the content of a grid element.
struct TextGrid {
  std::vector<base::Rc<GridRow>> rows;
  float column_width = 0.0f;  // points
  float row_height = 0.0f;    // points
  std::uint16_t column_count = 0;
  std::optional<GridCaret> caret;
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
  bool wraps = false;
};

// The row as plain text for assistive technology, with every character
// traced to its column. Trailing blank cells are dropped.
GridRowText grid_row_text(const GridRow& row);

}  // namespace tarn
