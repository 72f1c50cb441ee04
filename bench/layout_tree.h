#pragma once

// The history-shaped tree (../shared/bench/history-tree.md) as layout nodes
// only: a header of four leaves and 909 rows of text leaves that measure 7
// points a character, or that tree's rows repeated to another count.
// bench_layout lays it out; bench_paint lays it out as its scale and paints
// its rows where the layout puts them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"

namespace bench {

inline constexpr int kLayoutRows = 909;
inline constexpr std::size_t kLayoutNodes = 7 + 11 * kLayoutRows;

[[nodiscard]] constexpr std::size_t layout_nodes(int rows) {
  return 7 + 11 * static_cast<std::size_t>(rows);
}

// Text leaves: 7 points per character, clamped to a definite available
// width, 18 points high.
class TextMeasure final : public tarn::LeafMeasure {
 public:
  flexgrid::Size<float> measure_leaf(std::uint32_t owner,
                                     flexgrid::Size<std::optional<float>> known,
                                     flexgrid::Size<flexgrid::AvailableSpace> available) override;
  std::vector<int> chars;
  std::uint64_t calls = 0;
};

struct BenchTree {
  explicit BenchTree(int rows = kLayoutRows);
  void layout();
  // The relayout's rule: the changed node and its ancestors lose their
  // caches, up to the first one already empty.
  void change_title(int chars);
  // Each row's box (x, y, width, height) in window points.
  [[nodiscard]] std::vector<std::array<float, 4>> row_boxes() const;

  int rows;
  tarn::LayoutStore store;
  TextMeasure measure;
  std::vector<std::uint32_t> parent;  // by node index
  std::uint32_t root = 0;
  std::uint32_t dirty_title = 0;  // the middle row's title (row 454 of 909)
  std::uint64_t next_key = 1;

 private:
  std::uint32_t add(const flexgrid::FullStyle& style, std::vector<std::uint32_t> children,
                    int chars = 0);
};

// Stops the program unless the laid-out tree has the figures the tree
// description gives.
void check(const BenchTree& t);

}  // namespace bench
