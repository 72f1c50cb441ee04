#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

class LayoutStore;
class ScrollTable;
class TextContext;
class VirtualListTable;
struct CommitOutput;
struct CommitRecord;
struct RetainedTree;
struct WindowMetrics;
struct RetainedNode;
struct ReuseRecord;

namespace commit {

class OldIdIndex;
struct PathIds;

enum class RelayoutAnswer : std::uint8_t { Relaid = 0, NotApplicable = 3 };

// What a relayout works on: the retained tree and its layout store, which
// it takes for the output, and what sizes them.
struct RelayoutCx {
  RetainedTree& tree;
  LayoutStore& layout;
  VirtualListTable& lists;
  ScrollTable& scroll;
  const CommitRecord& commit;
  const WindowMetrics& metrics;
  TextContext* text;
};

// Lays the retained tree out again at the runtime's window size, without
// building the view: the output holds the new node list and the laid-out
// store. Not applicable without a retained tree, or while nodes leave (they
// stand in the list with the slot of a layout gone by, which the store may
// since have given another node or dropped); the caller then runs the full
// build.
RelayoutAnswer relayout(const RelayoutCx& cx, CommitOutput& out);

// Which of the `new_count` nodes a relayout lays out again, one byte each,
// and which runs of `old_nodes` carry their layout over whole: every list
// and node not taken over is dirty with its ancestors, and so is a taken
// node with children within two levels of the root; each taken node starts
// a run, of itself alone when dirty, else of its whole subtree.
void relayout_dirty(std::span<const RetainedNode> old_nodes, std::size_t new_count,
                    const VirtualListTable& lists, const PathIds& ids, const OldIdIndex& index,
                    std::vector<std::uint8_t>& dirty, std::vector<ReuseRecord>& runs);

}  // namespace commit
}  // namespace tarn
