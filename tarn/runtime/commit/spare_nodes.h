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

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/joined_runs.h"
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

// Makes the list the commit moved `runs` out of the spare list, as
// `make_spare` does, reading only the nodes outside the moved runs: a run
// moved out leaves a placeholder at each of its indexes, so its nodes need
// not be read to be counted or kept. Runs that do not lie inside the list
// apart from one another leave the whole list to be read.
inline void make_spare_around(std::vector<RetainedNode>& nodes, std::span<const ReuseRecord> runs) {
  // Runs that follow one another, as the rows of a list do, come to one.
  std::vector<ReuseRecord> moved;
  for (const ReuseRecord& r : runs)
    if (r.carry == RunCarry::Moved && r.count != 0) append_joined(moved, r);
  // A flatten's runs come in index order but where elements moved.
  if (!std::ranges::is_sorted(moved, {}, &ReuseRecord::old_start))
    std::ranges::sort(moved, {}, &ReuseRecord::old_start);
  std::uint64_t end = 0;
  std::uint64_t placeholders = 0;
  for (const ReuseRecord& r : moved) {
    if (r.old_start < end || r.old_start > nodes.size() || r.count > nodes.size() - r.old_start) {
      make_spare(nodes);
      return;
    }
    end = r.old_start + r.count;
    placeholders += r.count;
  }
  // Fewer placeholders in the runs than half leaves the count to the
  // nodes themselves.
  if (2 * placeholders < nodes.size()) {
    make_spare(nodes);
    return;
  }
  const auto make_fresh_from = [&nodes](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t i = from; i < to; ++i)
      if (nodes[i].taken == 0) make_fresh(nodes[i]);
  };
  std::uint64_t at = 0;
  for (const ReuseRecord& r : moved) {
    make_fresh_from(at, r.old_start);
    at = r.old_start + r.count;
  }
  make_fresh_from(at, nodes.size());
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
