#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/atspi/node.h"

namespace tarn {

struct A11yPlacement;
struct RetainedNode;
struct TextGrid;

// Where the words of an accessibility text run start within [start, end):
// characters that are not white space at the start of the run or after
// white space (the one before `start` counts), each index capped at 255.
[[nodiscard]] std::vector<std::uint8_t> run_word_starts(std::span<const char32_t> chars,
                                                        std::size_t start, std::size_t end);

// One run node per row of a text grid that its element's height shows,
// from the first row: the row's text, a line feed after every row that
// ends but the last shown, spaces to the grid's width after a row that
// wraps, and each character's cell as its position and width. A shown
// caret becomes the collapsed selection of `element_node`.
[[nodiscard]] std::vector<std::pair<std::uint64_t, atspi::Node>> grid_row_nodes(
    const RetainedNode& element, const TextGrid& grid, const A11yPlacement& placement,
    atspi::Node& element_node);

}  // namespace tarn
