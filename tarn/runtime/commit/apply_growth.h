#pragma once

// Row growth of a committed list: every change of a row's height becomes
// motion. A row that is added grows in from 0, a row that disappears keeps
// its place and folds to 0, and a row whose content changes height moves
// to its new height. Once per commit and per growth list this step decides
// what each row's follower chases and from when.

#include <cstdint>
#include <span>
#include <unordered_set>

#include "base/fx_hash.h"
#include "tarn/runtime/motion/apply_growth_state.h"

namespace tarn {

class LayoutStore;
class VirtualListTable;
struct HandlerCx;
struct MotionState;
struct PaintState;
struct RetainedNode;
struct RetainedTree;
struct ScrollServices;
struct WindowMetrics;

namespace commit {

// The window's records the growth step reads, and the growth motion it
// moves; the tree and the paint are still the previous frame's.
struct GrowthRecords {
  const RetainedTree& tree;
  MotionState& motion;
  const PaintState& paint;
  const ScrollServices& scroll;
  VirtualListTable& lists;
  const WindowMetrics& metrics;
};

// What the growth step reads of the commit it runs in.
struct GrowthCommit {
  const HandlerCx& cx;
  // One byte per new node: set where the node landed this frame.
  std::span<const std::uint8_t> landing;
  // Ids of old nodes whose motion still runs.
  const std::unordered_set<std::uint64_t, base::FxIdHash>& live_tracks;
  bool first_commit = false;
  // The instant-commit check marked some node.
  bool instant_marked = false;
  bool instant = false;
  bool skip_presence = false;
  double clock = 0.0;
  float scale = 1.0f;
};

// The growth pass for the list at `list_index` of `nodes` (the new list,
// laid out in `store`); runs before the runtime turns over to the new list,
// so the runtime's nodes are still the previous frame's.
void apply_growth(const GrowthRecords& records, std::uint32_t list_index,
                  std::span<const RetainedNode> nodes, const LayoutStore& store,
                  const GrowthCommit& commit, RowStates& row_states);

// The growth pass for every list of `nodes` that declares growth, in list
// order.
void apply_growth_lists(const GrowthRecords& records, std::span<const RetainedNode> nodes,
                        const LayoutStore& store, const GrowthCommit& commit,
                        RowStates& row_states);

// What a filling row holds back of its height while its last line fills:
// the unfilled share of that line, scaled down for a single line, on the
// 1/64-point grid. Widths and the line height are in device pixels, the
// result in points.
struct FillLine {
  float visible_width = 0.0f;  // the advance less trailing whitespace
  float height = 0.0f;
};
[[nodiscard]] float fill_hold_back(FillLine line, float content_width, float scale,
                                   bool single_line);

}  // namespace commit
}  // namespace tarn
