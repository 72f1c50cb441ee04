#include "tarn/runtime/commit/tree_summary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/apply_growth.h"
#include "tarn/runtime/commit/id_tables.h"
#include "tarn/runtime/commit/live_latch.h"
#include "tarn/runtime/commit/modal_scope.h"
#include "tarn/runtime/commit/state_tracks.h"
#include "tarn/runtime/motion/loop_clock.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/pointer_styling.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

using NodeList = std::vector<std::uint32_t> TreeSummary::*;

constexpr std::array<NodeList, 8> kNodeLists = {
    &TreeSummary::pointer_styled,   &TreeSummary::layout_reporters,  &TreeSummary::screen_reporters,
    &TreeSummary::scroll_reporters, &TreeSummary::scroll_containers, &TreeSummary::edit_fields,
    &TreeSummary::live_bound,       &TreeSummary::lazy_texts};

AnyFeatures any_features(const TreeSummary& summary) {
  return {summary.opacity_groups, summary.cache_layers, summary.layout_observers,
          summary.selection_listeners, summary.features};
}

// Whether `found` holds every feature of `wanted`.
bool covers(const AnyFeatures& found, const AnyFeatures& wanted) {
  return (found.opacity_groups || !wanted.opacity_groups) &&
         (found.cache_layers || !wanted.cache_layers) &&
         (found.layout_observers || !wanted.layout_observers) &&
         (found.selection_listeners || !wanted.selection_listeners) &&
         (wanted.passes.bits & ~found.passes.bits) == 0;
}

// Inlined, as `note_node` is, into both walks that ask it of each node.
[[gnu::always_inline]] inline bool holds_any_record(const RetainedNode& node) {
  // Every entry and feature reads one of these records: a node without
  // them, as most leaves are, is in no list and has no feature. A measured
  // text is held only beside its text (the lay-out and the carry give one
  // only to a node with a text, and the copies and moves of nodes take the
  // two together), so the text answers for it, and a node without records
  // costs the one line these lie on, not the measured text's as well.
  return node.handlers || node.text || node.extras || node.semantics || node.decor || node.visual ||
         node.list || node.detached;
}

// The features a node's semantics, list record and detached byte show,
// which `list_features` gathers; the others are its text's and picture's.
constexpr std::uint16_t kStructureFeatures =
    static_cast<std::uint16_t>(NodeFeature::StateTracks) |
    static_cast<std::uint16_t>(NodeFeature::ClockRate) |
    static_cast<std::uint16_t>(NodeFeature::LandingHold) |
    static_cast<std::uint16_t>(NodeFeature::MatchedId) |
    static_cast<std::uint16_t>(NodeFeature::Modal) | static_cast<std::uint16_t>(NodeFeature::Loop) |
    static_cast<std::uint16_t>(NodeFeature::ScrollContainer) |
    static_cast<std::uint16_t>(NodeFeature::GrowthList) |
    static_cast<std::uint16_t>(NodeFeature::Detached);

void note_structure_features(NodeFeatures& f, const RetainedNode& node) {
  if (node.semantics) {
    if (commit::has_state_tracks(node)) f.add(NodeFeature::StateTracks);
    if (scales_clock(node)) f.add(NodeFeature::ClockRate);
    const Semantics& s = **node.semantics;
    if (s.landing_hold != 0) f.add(NodeFeature::LandingHold);
    if (s.matched) f.add(NodeFeature::MatchedId);
    if (declares_modal(node)) f.add(NodeFeature::Modal);
    if (commit::declares_loop(node)) f.add(NodeFeature::Loop);
    if (scrolls(node)) f.add(NodeFeature::ScrollContainer);
  }
  // Each test reads a record most nodes lack: asked only of those with it.
  if (declares_growth(node)) f.add(NodeFeature::GrowthList);
  if (node.detached) f.add(NodeFeature::Detached);
}

void note_pass_features(NodeFeatures& f, const RetainedNode& node) {
  note_structure_features(f, node);
  // A bare text shows no secret and reveals no words (`holds_bare_text`).
  if (node.text && node.bare_text == 0) {
    if (commit::shows_secret(node)) f.add(NodeFeature::RevealedSecret);
    if (commit::reveals_words(node)) f.add(NodeFeature::TextReveal);
  }
  if (node.visual && shows_picture(node)) f.add(NodeFeature::Image);
  if (node.anchor() != nullptr) f.add(NodeFeature::Anchored);
}

void note_features(AnyFeatures& any, const RetainedNode& node) {
  if (node.visual) {
    any.opacity_groups = any.opacity_groups || (*node.visual)->opacity_group != 0;
    any.cache_layers = any.cache_layers || (*node.visual)->cache_layer != 0;
  }
  if (node.handlers) {
    const Handlers& slots = **node.handlers;
    any.layout_observers = any.layout_observers || slots.on_drawn_layout_tx || slots.on_visible ||
                           slots.rare_slots().live_rect;
    any.selection_listeners = any.selection_listeners || slots.on_selection_change;
  }
  note_pass_features(any.passes, node);
}

// The lists a node holding one of those records is in, and its features.
// Each list's test reads one or two of the records and fails without
// them: a node is asked only the tests its records answer, and a text
// leaf, holding its layout alone, none but the last. Inlined into both
// walks that note nodes one by one: a call a node would cost a summary of
// the whole tree more than most nodes' tests.
[[gnu::always_inline]] inline void note_node(TreeSummary& out, AnyFeatures& any,
                                             const RetainedNode& node, std::uint32_t i) {
  if ((node.handlers || node.decor || node.visual) && node.pointer_plain == 0 &&
      takes_pointer_styling(node))
    out.pointer_styled.push_back(i);
  if (node.handlers) {
    if (reports_layout(node)) out.layout_reporters.push_back(i);
    if (reports_screen_layout(node)) out.screen_reporters.push_back(i);
    if (reports_scroll(node)) out.scroll_reporters.push_back(i);
  }
  if (node.semantics) {
    if (scrolls(node)) out.scroll_containers.push_back(i);
    if (holds_edit_field(node)) out.edit_fields.push_back(i);
  }
  // A live text binds the text record alone, and a bare one binds none.
  if ((node.semantics || (node.text && node.bare_text == 0)) && has_live_bindings(node))
    out.live_bound.push_back(i);
  if (node.measured_text && has_lazy_paragraphs(node)) out.lazy_texts.push_back(i);
  note_features(any, node);
}

void note_nodes(TreeSummary& out, AnyFeatures& any, std::span<const RetainedNode> nodes,
                std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i)
    if (holds_any_record(nodes[i])) note_node(out, any, nodes[i], i);
}

void keep_features(TreeSummary& out, const AnyFeatures& any) {
  out.opacity_groups = any.opacity_groups;
  out.cache_layers = any.cache_layers;
  out.layout_observers = any.layout_observers;
  out.selection_listeners = any.selection_listeners;
  out.features = any.passes;
}

// Whether the run can stand for its nodes after runs up to `next`: in list
// order, apart, inside both lists.
bool run_fits(const ReuseRecord& run, std::uint64_t next, std::size_t node_count,
              std::size_t last_count) {
  return run.new_start >= next && run.new_start <= node_count &&
         run.count <= node_count - run.new_start && run.old_start <= last_count &&
         run.count <= last_count - run.old_start;
}

// The entries of `from` inside the run's old range that `keep` passes,
// moved to where the run stands now.
template <class Keep>
void carry_entries(std::vector<std::uint32_t>& to, const std::vector<std::uint32_t>& from,
                   const ReuseRecord& run, Keep keep) {
  const auto shift = static_cast<std::uint32_t>(run.new_start - run.old_start);
  const auto begin = std::ranges::lower_bound(from, run.old_start);
  const auto end = std::lower_bound(begin, from.end(), run.old_start + run.count);
  for (auto at = begin; at != end; ++at)
    if (keep(*at + shift)) to.push_back(*at + shift);
}

// The run's entries of each list, moved to where the run stands now. A text
// filled since keeps its entry only while paragraphs are left to shape.
void carry_run(TreeSummary& out, const TreeSummary& last, const ReuseRecord& run,
               std::span<const RetainedNode> nodes) {
  for (const NodeList list : kNodeLists) {
    if (list == &TreeSummary::lazy_texts) {
      carry_entries(out.*list, last.*list, run,
                    [&](std::uint32_t i) { return has_lazy_paragraphs(nodes[i]); });
    } else {
      carry_entries(out.*list, last.*list, run, [](std::uint32_t) { return true; });
    }
  }
}

// A byte the last summary had set may have come from a node that left: the
// carried nodes answer for it, until one has the feature.
AnyFeatures carried_features(const TreeSummary& last, AnyFeatures found,
                             std::span<const RetainedNode> nodes,
                             std::span<const ReuseRecord> carried) {
  const AnyFeatures wanted = any_features(last);
  for (const ReuseRecord& run : carried) {
    for (std::uint64_t i = run.new_start; i < run.new_start + run.count && !covers(found, wanted);
         ++i)
      note_features(found, nodes[i]);
  }
  return found;
}

}  // namespace

TreeSummary summarize_tree(const RetainedTree& tree) {
  TreeSummary out;
  out.node_count = tree.nodes.size();
  AnyFeatures any;
  note_nodes(out, any, tree.nodes, 0, static_cast<std::uint32_t>(tree.nodes.size()));
  keep_features(out, any);
  return out;
}

void SummaryFill::add(const RetainedNode& node, std::uint32_t i) {
  if (holds_any_record(node)) note_node(summary_, any_, node, i);
}

TreeSummary SummaryFill::finish(std::span<const RetainedNode> nodes) {
  std::erase_if(summary_.lazy_texts,
                [&](std::uint32_t i) { return !has_lazy_paragraphs(nodes[i]); });
  summary_.node_count = nodes.size();
  keep_features(summary_, any_);
  return std::move(summary_);
}

namespace {

// The summary of the tree with only the nodes between `runs` looked at.
TreeSummary summarize_between(const RetainedTree& tree, const TreeSummary& last,
                              const std::vector<ReuseRecord>& runs) {
  const std::span<const RetainedNode> nodes(tree.nodes);
  TreeSummary out;
  out.node_count = nodes.size();
  AnyFeatures any;
  std::uint32_t at = 0;
  for (const ReuseRecord& run : runs) {
    note_nodes(out, any, nodes, at, static_cast<std::uint32_t>(run.new_start));
    carry_run(out, last, run, nodes);
    at = static_cast<std::uint32_t>(run.new_start + run.count);
  }
  note_nodes(out, any, nodes, at, static_cast<std::uint32_t>(nodes.size()));
  keep_features(out, carried_features(last, any, nodes, runs));
  return out;
}

// The tree's summary gathered again over every node into the lists of the
// one it replaces, emptied: at some 30,000 nodes, growing them from nothing
// was a frame's largest allocations, each of which first sorted every block
// the frame had freed.
void summarize_in_place(RetainedTree& tree) {
  TreeSummary out;
  for (const NodeList list : kNodeLists) {
    out.*list = std::move(tree.summary.*list);
    (out.*list).clear();
  }
  out.node_count = tree.nodes.size();
  AnyFeatures any;
  note_nodes(out, any, tree.nodes, 0, static_cast<std::uint32_t>(tree.nodes.size()));
  keep_features(out, any);
  tree.summary = std::move(out);
}

}  // namespace

TreeSummary summarize_tree(const RetainedTree& tree, const TreeSummary& last,
                           std::span<const ReuseRecord> carried) {
  const std::vector<ReuseRecord> runs = summary_runs(last, tree.nodes.size(), carried);
  if (runs.empty()) return summarize_tree(tree);
  return summarize_between(tree, last, runs);
}

std::vector<ReuseRecord> summary_runs(const TreeSummary& last, std::size_t node_count,
                                      std::span<const ReuseRecord> carried) {
  std::vector<ReuseRecord> runs;
  if (last.stamp == 0 || carried.empty()) return runs;
  const std::size_t last_count = last.node_count;
  // Runs of one carry that follow each other in both lists, as the
  // unchanged rows of one list do, are one run: each run costs a search of
  // every list. The run being joined is held apart from the list while the
  // runs after it extend it.
  ReuseRecord joined = carried.front();
  if (!run_fits(joined, 0, node_count, last_count)) return {};
  for (const ReuseRecord& run : carried.subspan(1)) {
    const std::uint64_t new_end = joined.new_start + joined.count;
    const std::uint64_t old_end = joined.old_start + joined.count;
    if (run.new_start == new_end && run.old_start == old_end && run.carry == joined.carry) {
      // It starts where a run inside both lists ends.
      if (run.count > node_count - new_end || run.count > last_count - old_end) return {};
      joined.count += run.count;
      continue;
    }
    if (!run_fits(run, new_end, node_count, last_count)) return {};
    runs.push_back(joined);
    joined = run;
  }
  runs.push_back(joined);
  return runs;
}

NodeFeatures tree_features(const RetainedTree& tree) {
  return tree.summary.stamp != 0 ? tree.summary.features : NodeFeatures{0xFFFF};
}

NodeFeatures list_features(std::span<const RetainedNode> nodes, const TreeSummary& last,
                           std::span<const ReuseRecord> carried) {
  NodeFeatures found;
  const auto walk = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t i = from; i < to; ++i)
      note_structure_features(found, nodes[i]);
  };
  const std::vector<ReuseRecord> runs = summary_runs(last, nodes.size(), carried);
  if (runs.empty()) {
    // From the last node: the focus decision before read every node's
    // semantics from the first, and the last nodes' lines are those still
    // in the cache.
    for (std::size_t i = nodes.size(); i-- > 0;)
      note_structure_features(found, nodes[i]);
    return found;
  }
  std::uint64_t at = 0;
  for (const ReuseRecord& run : runs) {
    walk(at, run.new_start);
    at = run.new_start + run.count;
  }
  walk(at, nodes.size());
  // A feature the last list had may have been a carried node's.
  const std::uint16_t wanted = last.features.bits & kStructureFeatures;
  for (const ReuseRecord& run : runs) {
    for (std::uint64_t i = run.new_start;
         i < run.new_start + run.count && (wanted & ~found.bits) != 0; ++i)
      note_structure_features(found, nodes[i]);
  }
  return found;
}

std::optional<std::vector<std::uint32_t>> edit_field_nodes(std::span<const RetainedNode> nodes,
                                                           const TreeSummary& last,
                                                           std::size_t last_nodes,
                                                           std::span<const ReuseRecord> carried) {
  if (last.node_count != last_nodes || last.stamp == 0 || carried.empty()) return std::nullopt;
  std::vector<std::uint32_t> out;
  const auto walk = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = from; i < to; ++i)
      if (holds_edit_field(nodes[i])) out.push_back(i);
  };
  // One list needs no joined runs, and most trees have no field to carry.
  // Each run is checked as the walk comes to it, before the nodes up to it
  // are read: the fields found are dropped with the first run that fails.
  const bool any = !last.edit_fields.empty();
  const std::size_t node_count = nodes.size();
  const std::size_t last_count = last.node_count;
  std::uint64_t at = 0;
  for (const ReuseRecord& run : carried) {
    if (!run_fits(run, at, node_count, last_count)) return std::nullopt;
    walk(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(run.new_start));
    if (any) carry_entries(out, last.edit_fields, run, [](std::uint32_t) { return true; });
    at = run.new_start + run.count;
  }
  walk(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(nodes.size()));
  return out;
}

void refresh_tree_summary(const SummaryCx& cx) {
  const std::uint64_t stamp = cx.tree.summary.stamp + 1;
  if (cx.gathered) {
    cx.tree.summary = cx.gathered->finish(cx.tree.nodes);
  } else if (std::vector<ReuseRecord> runs =
                 summary_runs(cx.tree.summary, cx.tree.nodes.size(), cx.carried);
             !runs.empty()) {
    cx.tree.summary = summarize_between(cx.tree, cx.tree.summary, runs);
  } else {
    summarize_in_place(cx.tree);
  }
  cx.tree.summary.stamp = stamp;
  // A node still playing its exit stays in the tree and keeps its entries.
  if (!cx.same_ids) {
    const auto& live = cx.tree.node_ids;
    commit::keep_live_ids(cx.paint.content.visible_bands, live);
    // The walk that gathered the summary gave each node its entry: as many
    // entries as nodes are theirs alone.
    if (!cx.gathered || cx.motion.presence.size() != cx.tree.nodes.size())
      cx.motion.presence.erase_if([&](const auto& entry) { return !live.contains(entry.first); });
  }
  // The scope is one byte per node: removing nodes moves every index after
  // them. A tree that declares no modal has none.
  const bool modal = tree_features(cx.tree).has(NodeFeature::Modal);
  store_modal_scope(cx.modal, modal ? modal_scope(cx.tree, cx.motion, cx.paint) : std::nullopt);
}

}  // namespace tarn
