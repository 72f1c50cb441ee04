#pragma once

// Which runs the commit took over unchanged may keep their animations as
// they are: every record still stands where the motion scene has it, and
// nothing the apply step changes touches it.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarn {

class ScrollTable;
struct RelayoutVisits;
struct MotionState;
struct RetainedNode;
struct RetainedTree;
struct ReuseRecord;

namespace commit {

// A range of records carried over unchanged: new start, old start, length.
struct SettledRun {
  std::uint64_t new_start = 0;
  std::uint64_t old_start = 0;
  std::uint64_t count = 0;

  friend bool operator==(const SettledRun&, const SettledRun&) = default;
};

// What the check reads of the window: where the motion scene shows each
// node, the tree the runs were taken from, and its containers' offsets.
struct SettleRecords {
  const MotionState& motion;
  const RetainedTree& tree;
  const ScrollTable& scroll;
};

// What the apply step asks of the check.
struct SettleRequest {
  // The ids the apply step moves or restyles itself; with a first list, a
  // run whose first record fails the root test is not settled at all.
  std::span<const std::uint64_t> first_ids;
  std::span<const std::uint64_t> second_ids;
  // Whether a text record still lays out as the scene shows it; none:
  // every text does.
  std::function<bool(std::uint64_t id)> text_unchanged;
  // A record whose colour has a base value in the motion store is not settled.
  bool check_colors = false;
  // What the relayout found of the new list, which then answers for the
  // records which of them are texts or placed after layout, and which the
  // read-backs left as carried; none: the records are read.
  const RelayoutVisits* visits = nullptr;
};

// The ranges of the runs taken over in place (`runs` with the paths kept)
// whose records all pass; a range continuing the previous one in both lists
// joins it. Nothing without a request.
[[nodiscard]] std::vector<SettledRun> settle_reused_runs(const SettleRecords& records,
                                                         std::span<const RetainedNode> old_nodes,
                                                         std::span<const RetainedNode> new_nodes,
                                                         std::span<const ReuseRecord> runs,
                                                         const SettleRequest* request);

}  // namespace commit
}  // namespace tarn
