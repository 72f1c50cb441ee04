// A text grid as the window shows it: rows of a log on fixed columns and
// the grid's caret standing at its column.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn/el/el.h"
#include "tarn/el/text_grid.h"
#include "tarn/testing/render_scene.h"

namespace tarn {
namespace {

constexpr Color kGridText{0.85f, 0.87f, 0.90f, 1.0f};
constexpr Color kPrompt{0.40f, 0.80f, 0.45f, 1.0f};

// A row of one-character cells, each at its own column, as a terminal
// lays out its screen.
base::Rc<GridRow> log_row(std::string_view text, Color color) {
  GridRow row;
  row.style.font_size = 13.0f;
  row.style.color = color;
  for (std::size_t i = 0; i < text.size(); ++i) {
    GridRun cell;
    cell.column = static_cast<std::uint16_t>(i);
    cell.text = std::string(text.substr(i, 1));
    cell.style = row.style;
    row.runs.push_back(std::move(cell));
  }
  return base::Rc<GridRow>::make(std::move(row));
}

El log_grid_view(std::optional<GridCaret> caret) {
  TextGrid grid;
  grid.column_width = 8.0f;
  grid.row_height = 18.0f;
  grid.column_count = 24;
  grid.rows = {log_row("recorder started", kGridText), log_row("game 7 saved", kGridText),
               log_row("> clip 0:12", kPrompt)};
  grid.caret = caret;
  return El{}
      .key("log")
      .padding(8)
      .background(Color{0.08f, 0.09f, 0.11f, 1.0f})
      .child(El{}.key("grid")
                 .width(Dimension::points(grid.column_width * grid.column_count))
                 .height(Dimension::points(grid.row_height * 3.0f))
                 .text_grid(std::move(grid)));
}

// The caret after the prompt's last character, as a bar in the prompt's
// colour; hidden, the grid is drawn without it.
TEST(TextGridPictures, TheCaretStandsAtItsColumnInItsRowsColour) {
  const testing::SceneSize size{210, 70, 2.0f, testing::SceneTheme::Dark};
  testing::expect_matches_reference(
      testing::render_scene(log_grid_view(GridCaret{2, 11, true}), size), "text-grid-caret", 2, 20);
  testing::expect_matches_reference(
      testing::render_scene(log_grid_view(GridCaret{2, 11, false}), size), "text-grid-caret-hidden",
      2, 20);
}

}  // namespace
}  // namespace tarn
