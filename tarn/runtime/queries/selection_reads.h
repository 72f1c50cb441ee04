#pragma once

// The rectangles the text selection covers, as layout reads see them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

class KeyPathIndex;
class ScrollTable;
struct RetainedNode;
struct WindowMetrics;

// Appends the window rectangles, in logical points, of the node's selected
// bytes: one per line part the text layout gives.
void node_selection_rects_in(const ScrollTable& states, const WindowMetrics& metrics,
                             std::span<const RetainedNode> nodes, std::uint32_t index,
                             std::uint64_t start, std::uint64_t end, std::vector<Rect>& out);
// The same over the retained nodes.
void node_selection_rects(const LayoutReadCx& cx, std::uint32_t index, std::uint64_t start,
                          std::uint64_t end, std::vector<Rect>& out);

// The window rectangles of the text selection, node by node.
[[nodiscard]] std::vector<Rect> selection_rects(const LayoutReadCx& cx,
                                                const SelectionStore& selection);

// What a refresh of the reads answers from, the key index it may build for
// the retained nodes, and the table it stores the answers in.
struct ReadRefreshCx {
  LayoutReadCx reads;
  KeyPathIndex& index;
  LayoutReadTable& table;
  const SelectionStore& selection;
};

// Answers the reads again (the table's own, or `requests`, over the
// retained nodes or `tree`) and tells whether an answer or the selection
// rectangles changed; stores them when they did or when forced.
bool refresh_reads_changed(const ReadRefreshCx& cx, const std::vector<LayoutReadRequest>* requests,
                           const ReadTree* tree, bool force);

// Answers every read the next build sees again, after a commit.
void refresh_layout_reads(const ReadRefreshCx& cx);

}  // namespace tarn
