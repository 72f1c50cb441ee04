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

// Makes a list the commit is done with the spare list. Where most of its
// nodes are placeholders, every other node is made a fresh one; a
// placeholder has nothing to release, all but the fields
// `fill_placeholder` sets being as made. Else the list is emptied: making
// most of its nodes fresh in place costs more than the flatten's making
// them at the list's end.
inline void make_spare(std::vector<RetainedNode>& nodes) {
  const auto placeholders = static_cast<std::size_t>(std::count_if(
      nodes.begin(), nodes.end(), [](const RetainedNode& n) { return n.taken != 0; }));
  if (2 * placeholders < nodes.size()) {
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
