#pragma once

// The history-shaped benchmark tree of ../shared/bench/history-tree.md as
// elements, built the way a view callback builds it every frame: a header of
// four leaves and 909 rows, each with two texts, a decoration and two
// bindings. Every runtime, commit, paint and frame benchmark lays out this
// tree, so their figures compare.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/el/memo_element.h"
#include "tarn/runtime/app_view.h"

namespace bench {

inline constexpr int kHistoryRows = 909;
inline constexpr std::size_t kHistoryNodes = 7 + 11 * kHistoryRows;

// The nodes of the same tree with `rows` rows, for benchmarks that show
// growth: 90 rows make 997 nodes, 9,090 rows 99,997.
inline constexpr std::size_t history_nodes(int rows) {
  return 7 + 11 * static_cast<std::size_t>(rows);
}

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

// The tree's texts, title then subtitle per row: each its own string (a
// game's number, champions, mode, score), cut to the length the tree's LCG
// draws for it. Other row counts draw on from the same LCG.
std::vector<std::string> history_texts(int rows = kHistoryRows);
// The same lengths as runs of one letter, as the tree drew its texts before
// each had its own string: about 35 strings, each shaped once however many
// rows hold it. The commit from nothing set its goal over these.
std::vector<std::string> history_texts_of_one_letter(int rows = kHistoryRows);

// One row per title and subtitle pair of `texts`.
tarn::El build_history_tree(const HistoryStyles& styles, const std::vector<std::string>& texts);
// Row `i` of that tree.
tarn::El build_history_row(const HistoryStyles& styles, const std::vector<std::string>& texts,
                           int i);

// The middle row, whose title the one-leaf cases change.
inline constexpr int kChangedRow = 454;

// The tree as an application's view builds it every frame.
class HistoryView final : public tarn::AppView {
 public:
  HistoryView() : HistoryView(history_texts()) {}
  explicit HistoryView(std::vector<std::string> texts)
      : styles_(history_styles()), texts_(std::move(texts)) {}
  tarn::El view() override { return build_history_tree(styles_, texts_); }
  // The changed row's title switches between 37 and 42 characters.
  void change_title();

 private:
  HistoryStyles styles_;
  std::vector<std::string> texts_;
};

// The same tree with every row out of a memo whose texts stay, as a memo
// scope hands it back: the row element, its children held by the
// recording. A changed title makes its row a new recording, which the next
// commit builds afresh while every other row keeps its retained nodes.
class MemoHistoryView final : public tarn::AppView {
 public:
  MemoHistoryView();
  tarn::El view() override;
  void change_title();

 private:
  void build_row(std::size_t i);

  HistoryStyles styles_;
  std::vector<std::string> texts_;
  tarn::El shell_;
  std::vector<tarn::el::MemoPart> rows_;
};

}  // namespace bench
