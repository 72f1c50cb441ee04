#pragma once

// The history-shaped benchmark tree of ../shared/bench/history-tree.md as
// elements, built the way a view callback builds it every frame: a header of
// four leaves and 909 rows, each with two texts, a decoration and two
// bindings. Every runtime, commit, paint and frame benchmark lays out this
// tree, so their figures compare.

#include <cstddef>
#include <string>
#include <vector>

#include "tarn/el/el.h"

namespace bench {

inline constexpr int kHistoryRows = 909;
inline constexpr std::size_t kHistoryNodes = 7 + 11 * kHistoryRows;

// The state the rows' handlers write.
struct HistoryApp {
  int pressed = -1;
};

// Container styles the element setters do not cover, made once like a
// widget helper's constants.
struct HistoryStyles {
  tarn::PackedStyle root, header, list, row, text_col, stats_col;
};
HistoryStyles history_styles();

// The texts of the tree's LCG, title then subtitle per row.
std::vector<std::string> history_texts();

tarn::El build_history_tree(const HistoryStyles& styles, const std::vector<std::string>& texts);

}  // namespace bench
