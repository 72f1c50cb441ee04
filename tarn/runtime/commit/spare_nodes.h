#pragma once

// The spare node list the flatten builds over. Between commits it holds
// fresh nodes and the placeholders the last commit's carries left, at their
// indexes; a run that stays where it stood, frame after frame, then refills
// last frame's placeholders in place rather than making and destroying one
// a node. The flatten builds at the list's end, `FlattenCx::kept` nodes
// before the vector's end.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {

// Makes the node a fresh one in its place, releasing what it held.
inline void make_fresh(RetainedNode& n) {
  std::destroy_at(&n);
  std::construct_at(&n);
}

// Whether at least half the nodes are placeholders, counted a block at a
// time until the nodes read decide it, as they do a little past the middle
// of a list mostly of one kind: each node read is a cache line, and those
// read are still cached when the spare pass walks them next.
inline bool mostly_placeholders(std::span<const RetainedNode> nodes) {
  constexpr std::size_t kBlock = 64;
  const std::size_t n = nodes.size();
  std::size_t found = 0;
  for (std::size_t read = 0; read < n;) {
    const std::span<const RetainedNode> block = nodes.subspan(read, std::min(kBlock, n - read));
    found += static_cast<std::size_t>(
        std::ranges::count_if(block, [](const RetainedNode& node) { return node.taken != 0; }));
    read += block.size();
    if (2 * found >= n) return true;
    if (2 * (found + (n - read)) < n) return false;
  }
  return true;
}

// Makes a list the commit is done with the spare list. Where most of its
// nodes are placeholders, every other node is made a fresh one; a
// placeholder has nothing to release, all but the fields
// `fill_placeholder` sets being as made. Else the list is emptied: making
// most of its nodes fresh in place costs more than the flatten's making
// them at the list's end.
inline void make_spare(std::vector<RetainedNode>& nodes) {
  if (!mostly_placeholders(nodes)) {
    nodes.clear();
    return;
  }
  for (RetainedNode& n : nodes)
    if (n.taken == 0) make_fresh(n);
}

// The index the flatten's next node takes.
[[nodiscard]] inline std::size_t list_end(const std::vector<RetainedNode>& list,
                                          const FlattenCx& cx) {
  return list.size() - cx.kept;
}

// The kept node at the list's end, made fresh where it is a placeholder.
// Out of line: most flattens keep no node, and their appends stay lean.
[[gnu::noinline]] inline RetainedNode& take_kept(std::vector<RetainedNode>& list, FlattenCx& cx) {
  RetainedNode& n = list[list.size() - cx.kept--];
  if (n.taken != 0) make_fresh(n);
  return n;
}

// A fresh node at the list's end.
[[nodiscard]] inline RetainedNode& append_node(std::vector<RetainedNode>& list, FlattenCx& cx) {
  if (cx.kept == 0) [[likely]]
    return list.emplace_back();
  return take_kept(list, cx);
}

// `count` nodes at the list's end, each fresh or a placeholder, for the
// caller to fill as placeholders.
[[nodiscard]] inline std::span<RetainedNode> append_placeholders(std::vector<RetainedNode>& list,
                                                                 std::size_t count, FlattenCx& cx) {
  const std::size_t start = list_end(list, cx);
  const std::size_t reused = std::min(count, cx.kept);
  cx.kept -= reused;
  if (reused < count) list.resize(list.size() + count - reused);
  return std::span(list).subspan(start, count);
}

// Drops the kept nodes, so that the list ends where the flatten builds:
// before a carry that appends its nodes whole, and once the flatten ends.
inline void drop_kept(std::vector<RetainedNode>& list, FlattenCx& cx) {
  list.resize(list.size() - cx.kept);
  cx.kept = 0;
}

}  // namespace tarn::commit
