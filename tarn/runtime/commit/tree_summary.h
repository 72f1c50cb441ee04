#pragma once

// After the retained tree changed (a commit applied, or finished exits
// removed): what the tree holds is gathered once for paint and the frame,
// the tables keyed by node id forget the nodes that left, and the modal
// scope is taken again over the new node indexes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/tree/tree_summary.h"

namespace tarn {

struct ModalRecord;
struct MotionState;
struct PaintState;
struct RetainedNode;
struct RetainedTree;

// The features of the nodes, any node counting.
[[nodiscard]] TreeSummary summarize_tree(const RetainedTree& tree);

// The same, when the runs `carried` took nodes over unchanged from the list
// `last` was gathered for: their entries move with them and only the nodes
// between the runs are looked at. Runs out of list order, or outside either
// list, leave the whole tree to be looked at.
[[nodiscard]] TreeSummary summarize_tree(const RetainedTree& tree, const TreeSummary& last,
                                         std::span<const ReuseRecord> carried);

// The runs `carried` as the passes above take them over the list `last` was
// gathered for, found once for all of a commit's passes: those of one carry
// that follow one another in both lists joined, as the unchanged rows of one
// list are, and none where the runs cannot stand for their nodes. Each pass
// answers for these as for `carried`; so does a pass that joins the runs of
// one carry itself, since every run lies inside both lists.
[[nodiscard]] std::vector<ReuseRecord> summary_runs(const TreeSummary& last, std::size_t node_count,
                                                    std::span<const ReuseRecord> carried);

// The commit's features of the tree's nodes: its summary's once gathered,
// which is gathered again whenever the list changes, else every feature.
[[nodiscard]] NodeFeatures tree_features(const RetainedTree& tree);

// The commit's features of `nodes` that their semantics, list records and
// detached bytes show (all but their texts' and pictures'), looked at as
// `summarize_tree` does with the runs `carried`: a run's nodes are looked
// at only for features `last` has.
[[nodiscard]] NodeFeatures list_features(std::span<const RetainedNode> nodes,
                                         const TreeSummary& last,
                                         std::span<const ReuseRecord> carried);

// The nodes of `nodes` that hold an edit field, in tree order, when the
// runs `carried` from the `last_nodes` nodes `last` was gathered for stand
// for their nodes as `summarize_tree` takes them: the runs' fields come
// from `last` and only the nodes between the runs are looked at. None
// otherwise, where every node has to be looked at anyway.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> edit_field_nodes(
    std::span<const RetainedNode> nodes, const TreeSummary& last, std::size_t last_nodes,
    std::span<const ReuseRecord> carried);

// The bytes set when any node has the feature, and the commit's features.
struct AnyFeatures {
  bool opacity_groups = false;
  bool cache_layers = false;
  bool layout_observers = false;
  bool selection_listeners = false;
  NodeFeatures passes;
};

// `summarize_tree` gathered node by node, for a first commit's walk, which
// passes every node of a list that becomes the tree's as it stands and
// reads the records the summary tests while they are in cache.
class SummaryFill {
 public:
  // Nodes are added in list order.
  void add(const RetainedNode& node, std::uint32_t i);
  // The summary of `nodes`, the list whose nodes were all added; a text
  // whose paragraphs were shaped since its node was added has no entry.
  [[nodiscard]] TreeSummary finish(std::span<const RetainedNode> nodes);

 private:
  TreeSummary summary_;
  AnyFeatures any_;
};

struct SummaryCx {
  RetainedTree& tree;
  MotionState& motion;
  PaintState& paint;
  ModalRecord& modal;
  // The node ids are those the tables were last thinned to (a rebuild kept
  // every id in place): no entry can have left.
  bool same_ids = false;
  // The runs of nodes the commit took over unchanged from the list the
  // summary was last gathered for (their records and texts as they were),
  // in list order.
  std::span<const ReuseRecord> carried = {};
  // The summary the commit gathered as it walked the whole list, giving
  // each node its presence entry, if it did.
  SummaryFill* gathered = nullptr;
};

// Brings the tree's summary, the node-id tables and the modal scope up to
// date with the node list; the tree's node-id index must already be.
void refresh_tree_summary(const SummaryCx& cx);

}  // namespace tarn
