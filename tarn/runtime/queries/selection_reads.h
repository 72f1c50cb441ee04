#pragma once

// The rectangles the text selection covers, as layout reads see them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/rect.h"

namespace tarn {

class Runtime;
struct RetainedNode;

// Selected bytes [start, end) of a node's source text.
struct SelectionRange {
  std::uint32_t node = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The same for a node list handed in from outside, the node named by path.
struct PathSelectionRange {
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// A node list that reads are answered over instead of the retained nodes,
// with its selection.
struct ReadTree {
  std::span<const RetainedNode> nodes;
  std::span<const PathSelectionRange> selection;
};

// Appends the window rectangles, in logical points, of the node's selected
// bytes: one per line part the text layout gives.
void node_selection_rects_in(const Runtime& runtime, std::span<const RetainedNode> nodes,
                             std::uint32_t index, std::uint64_t start, std::uint64_t end,
                             std::vector<Rect>& out);

}  // namespace tarn
