#include "tarn/runtime/paint/keep/decide_parts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <span>
#include <utility>
#include <variant>

#include "tarn-motion/owner_changes.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/scaled_texts.h"
#include "tarn/runtime/paint/follow_order.h"
#include "tarn/runtime/paint/keep/carried.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/node_check.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/keep/walk_span.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

std::size_t flying_count(const PaintCx& px) {
  return static_cast<std::size_t>(std::ranges::count_if(
      px.motion.flights.entries,
      [](const FlightRegistryEntry& e) { return std::holds_alternative<Flight>(e); }));
}

// Keep is off while nodes fly or are drawn on top, texts fly, a modal is
// open or the environment turns it off: each draws nodes out of their
// subtree's place. Flying and raised nodes leave nothing worth recording
// for the next frame.
bool keep_switched_off(const PaintCx& px) {
  const std::size_t flying = flying_count(px);
  const bool raise = px.paint.pass.tree_flags.on_top;
  const std::size_t text_flights = px.paint.text_flights.size();
  const bool modal = px.modal.mask.has_value();
  if (flying == 0 && !raise && text_flights == 0 && !modal && px.paint.keep_on) return false;
  KeepState& keep = px.paint.pass.keep;
  const bool out_of_place = flying > 0 || raise;
  keep.reuse_allowed = false;
  keep.last_on = false;
  keep.frame_key = out_of_place ? 1 : 0;
  keep.recording = !out_of_place;
  if (env::paint_keep_log()) {
    std::fprintf(stderr,
                 "tarn: paint keep off: raise %s, text flights %zu, flying %zu, rank false, "
                 "modal %s\n",
                 yes_no(raise), text_flights, flying, yes_no(modal));
  }
  return true;
}

void take_frame_key(const PaintCx& px, KeepFrame& frame) {
  KeepState& keep = px.paint.pass.keep;
  frame.atlas_generation = px.text->atlas.generation;
  const std::uint64_t key = keep_frame_key(px);
  keep.recording = true;
  const KeyAsk ask{.last_on = keep.last_on,
                   .same_key = key == keep.frame_key,
                   .key_ignored = keep.ignore_frame_key,
                   .forgotten = keep.forget,
                   .last_entries = !px.paint.last_display_list.keep.empty()};
  keep.reuse_allowed = decide_key(ask) == KeepDecision::CheckNodes;
  keep.forget = false;
  keep.last_on = true;
  keep.frame_key = key;
}

// Last frame's entry of each node in turn: in order while the tree is
// unchanged, through an id map once it is not.
class PreviousEntries {
 public:
  explicit PreviousEntries(const NodeRows<KeepEntry>& last) : last_(last) {}

  std::uint32_t next(std::uint64_t id) {
    // After a pass that recorded nothing, as before the first, no node has
    // an entry: there is no map to build or hash into.
    if (last_.empty()) return kNoKeepEntry;
    if (cursor_ < last_.size() && last_[cursor_].node_id == id)
      return static_cast<std::uint32_t>(cursor_++);
    if (!mapped_) {
      for (std::size_t e = 0; e < last_.size(); ++e)
        ids_.emplace(last_[e].node_id, static_cast<std::uint32_t>(e));
      mapped_ = true;
    }
    const auto found = ids_.find(id);
    if (found == ids_.end()) return kNoKeepEntry;
    cursor_ = found->second + 1u;
    return found->second;
  }

 private:
  const NodeRows<KeepEntry>& last_;
  std::unordered_map<std::uint64_t, std::uint32_t, base::FxIdHash> ids_;
  bool mapped_ = false;
  std::size_t cursor_ = 0;
};

// Closes the open subtrees node `i` (of parent `parent`) lies outside of.
void close_subtrees_before(KeepFrame& frame, std::uint32_t i, std::optional<std::uint32_t> parent) {
  while (!frame.open.empty() && (!parent || frame.open.back() > *parent)) {
    frame.subtree_end[frame.open.back()] = i;
    frame.open.pop_back();
  }
  frame.open.push_back(i);
}

// A subtree is kept only when every node in it is: a node not kept drops
// its ancestors, the open nodes below it, up to one dropped before (whose
// own ancestors were dropped with it). Gives the number dropped.
std::uint32_t drop_open_ancestors(KeepFrame& frame) {
  std::uint32_t dropped = 0;
  for (std::size_t k = frame.open.size() - 1; k-- > 0; ++dropped) {
    std::uint8_t& kept = frame.keep[frame.open[k]];
    if (kept == 0) break;
    kept = 0;
  }
  return dropped;
}

// The nodes the motion scene reports changed since the last pass. Owners
// are found through the tree's id table; a tree whose table does not
// match its nodes counts every node changed.
void mark_scene_changes(const PaintCx& px, KeepFrame& frame) {
  const OwnerChanges& changes = px.motion.scene.store().owner_changes();
  const RetainedTree& tree = px.tree;
  std::vector<std::uint32_t>& nodes = frame.scene_changed_nodes;
  for (const std::uint32_t i : nodes)
    frame.scene_changed[i] = 0;
  nodes.clear();
  // Every mark is clear, so the table follows the tree's size at the cost
  // of what it grows by, in the frames the tree grows.
  frame.scene_changed.resize(tree.nodes.size(), 0);
  frame.scene_changed_all = changes.all() || tree.node_ids.size() != tree.nodes.size();
  if (frame.scene_changed_all || changes.ids().empty()) return;
  for (const NodeId id : changes.ids()) {
    const std::optional<std::uint32_t> i = node_index_of(tree, id);
    if (!i) continue;
    if (tree.nodes[*i].node_id != id) {
      nodes.clear();
      frame.scene_changed_all = true;
      return;
    }
    nodes.push_back(*i);
  }
  std::ranges::sort(nodes);
  const auto repeated = std::ranges::unique(nodes);
  nodes.erase(repeated.begin(), repeated.end());
  for (const std::uint32_t i : nodes)
    frame.scene_changed[i] = 1;
}

// The changed nodes in step with the decision's walk over the tree, which
// asks of each node in index order: a node costs one comparison, where a
// read of the table would cost a load.
class ChangedNodes {
 public:
  explicit ChangedNodes(std::span<const std::uint32_t> nodes) : nodes_(nodes) { advance(); }

  // Whether node `i` changed; `i` grows from one call to the next.
  bool take(std::uint32_t i) {
    if (i != next_) return false;
    advance();
    return true;
  }

 private:
  void advance() { next_ = k_ < nodes_.size() ? nodes_[k_++] : ~std::uint32_t{0}; }

  std::span<const std::uint32_t> nodes_;
  std::size_t k_ = 0;
  std::uint32_t next_ = 0;
};

// The node's scene inputs as the last pass hashed them, while neither the
// node nor what the scene holds of it changed since; hashed again else.
std::uint64_t scene_hash_now(const PaintCx& px, std::uint32_t i, const KeepEntry* prev,
                             bool changed) {
  if (prev && prev->generation == px.tree.nodes[i].revision && !changed) return prev->scene_hash;
  return keep_node_scene_hash(px, i);
}

// Whether each node index's builder key is the one the last decision
// read: the keep values are those it read, and neither it nor this
// decision had layer bytes or tables that hold nodes apart.
bool paint_keys_hold(const KeepFrame& frame, const KeepDecisionMark& mark) {
  return frame.decided && frame.decided->calm && mark.calm &&
         frame.decided->inputs_stamp == mark.inputs_stamp && frame.paint_keys.size() == mark.nodes;
}

// What one node's decision reads besides its subtree: the pass's calm and
// selection, the builder's keep tables, and whether the node's builder
// keys still hold.
struct NodeAsk {
  bool calm = false;
  std::span<const NodeTextRange> selection;
  KeepKeyTables keys;
  bool keys_hold = false;
  // `keys_at_defaults`: the tables need not be read.
  bool keys_at_defaults = false;
};

// `paint_stands` of node `i`, whose mark a pass at the defaults knows.
[[gnu::always_inline]] inline bool own_paint_stands(const PaintCx& px, std::uint32_t i,
                                                    const NodeAsk& ask) {
  if (!ask.keys_at_defaults) return paint_stands(px, i, ask.keys.values[2]);
  const RetainedNode& node = px.tree.nodes[i];
  return !node.text || text_paint_stands(px, node);
}

// `keep_key` of node `i`.
[[gnu::always_inline]] inline std::uint64_t own_keep_key(const NodeAsk& ask, std::uint32_t i) {
  return ask.keys_at_defaults ? kDefaultsKeepKey : keep_key(ask.keys, i);
}

// What a node's decision answers of its own output: whether it may be
// copied, and the row hash its entry holds.
struct NodeAnswer {
  bool fit = false;
  std::uint64_t row = 0;
};

// Answers node `i`, its last entry `prev`, from its own inputs, and
// writes the hashes and fit its visit starts from. Inlined, as the next
// two, into the loops over the nodes, which ask it of every node of a new
// tree: the call cost a sixth of its work, and a loop with no last entry
// drops its tests of one.
[[gnu::always_inline]] inline NodeAnswer answer_node(const PaintCx& px, KeepFrame& frame,
                                                     std::uint32_t i, const KeepEntry* prev,
                                                     bool changed, const NodeAsk& ask) {
  const RetainedNode& node = px.tree.nodes[i];
  const bool keepable = keepable_at(px, i, node.revision, prev);
  // A node whose scale settles is drawn again each pass: its raster mode
  // moves on with time alone, and a text drawn scaled lately its glyphs
  // with the pass alone. A calm pass found none settling.
  const bool settles =
      !ask.calm &&
      ((!px.paint.scale_settle.empty() && px.paint.scale_settle.contains(node.node_id)) ||
       scaled_text_settles(px.paint.content.scaled_texts, node.node_id));
  // A calm pass holds nothing apart: the node's own paint answers.
  const bool own_fit =
      keepable && (ask.calm ? own_paint_stands(px, i, ask) : node_fit(px, i, ask.selection));
  const std::uint64_t scene = scene_hash_now(px, i, prev, changed);
  if (!ask.keys_hold) frame.paint_keys[i] = own_keep_key(ask, i);
  // The row hash's inputs outside the motion scene: the builder's marks
  // and the text layout.
  const std::uint64_t row = join_row_hash(add_text_layout(frame.paint_keys[i], node), scene);
  // The walk's entry for the node starts from these hashes: nothing they
  // read changes between here and the node's visit.
  frame.row_hashes[i] = row;
  frame.scene_hashes[i] = scene;
  // Stored last: a byte's store may alias any table, whose start each
  // store before it would then load again.
  frame.own_fit[i] = own_fit ? 1 : 0;
  return {.fit = own_fit && !settles, .row = row};
}

[[gnu::always_inline]] inline void count_answer(KeepCounters& counters, const NodeAnswer& a,
                                                const KeepEntry* prev, std::uint32_t revision) {
  if (!a.fit) {
    ++counters.unfit;
  } else if (!prev) {
    ++counters.fresh;
  } else if (prev->generation != revision) {
    ++counters.rebuilt;
  } else if (prev->row_hash != a.row) {
    ++counters.rows;
  } else {
    ++counters.same;
  }
}

// Decides node `i`: whether its own output may be copied, before its
// parent and subtree are asked.
[[gnu::always_inline]] inline bool decide_node(const PaintCx& px, KeepFrame& frame, std::uint32_t i,
                                               const KeepEntry* prev, bool changed,
                                               const NodeAsk& ask) {
  const RetainedNode& node = px.tree.nodes[i];
  const NodeAnswer a = answer_node(px, frame, i, prev, changed, ask);
  count_answer(px.paint.pass.keep.counters, a, prev, node.revision);
  return a.fit && prev && prev->generation == node.revision &&
         prev->parent_offset == parent_offset(node, i) && prev->row_hash == a.row;
}

// A kept root takes last pass's lists whole, tables and all. Each visited
// node saves its last rows where each kept one would be copied, so rows
// stay in place while at least half the tree is kept.
bool rows_stay_in_place(const PaintCx& px, const KeepFrame& frame, bool in_place,
                        std::uint32_t kept) {
  const std::size_t n = px.tree.nodes.size();
  const RowsAsk ask{.at_last_indexes = in_place,
                    .nodes = n > 0,
                    .root_kept = n > 0 && frame.keep[0] != 0,
                    .half_kept = 2 * std::size_t{kept} >= n,
                    .reuse_allowed = px.paint.pass.keep.reuse_allowed,
                    .follows_order = follows_paint_order(px)};
  return decide_rows(ask) == KeepDecision::KeepRowsInPlace;
}

// A pass whose tree has the last decision's shape, every node at its last
// index, decides again only the nodes whose inputs changed: every other
// one's hashes, fit and subtree end are those the last decision wrote,
// and its own output may be copied when it was fit. A node kept is one
// whose subtree's nodes all may be, so the ancestors of each node that may
// not are dropped, as the walk over every node would. Gives false, with
// nothing written, when the tree's shape or the tables' sizes differ.
bool redecide_changed_nodes(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask,
                            std::optional<CheckedDecision>& last_checked) {
  const NodeRows<KeepEntry>& last = px.paint.last_display_list.keep;
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const auto n = static_cast<std::uint32_t>(nodes.size());
  const auto sized = [n](const auto& table) { return table.size() == n; };
  if (!ask.keys_hold || frame.scene_changed_all || n == 0 || last.size() != n ||
      !sized(frame.keep) || !sized(frame.previous) || !sized(frame.subtree_end) ||
      !sized(frame.row_hashes) || !sized(frame.scene_hashes) || !sized(frame.own_fit) ||
      !sized(frame.scene_changed)) {
    return false;
  }
  const DecidedTables decided{frame.row_hashes, frame.scene_hashes, frame.scene_changed,
                              frame.own_fit, frame.paint_keys};
  const std::span<const KeepEntry> entries(last.data(), n);
  const bool carried_from_last = carried_runs_hold(px, frame, last_checked);
  std::optional<NodesSinceDecided> since;
  if (carried_from_last) {
    since = nodes_since_carried(px, decided, entries, frame.carried, *last_checked,
                                frame.scene_changed_nodes);
  } else if (tree_as_checked(px, last_checked)) {
    since = nodes_since_checked(px, decided, entries, *last_checked, frame.scene_changed_nodes);
  } else {
    since = nodes_since_decided(px, frame, decided, entries);
  }
  if (!since) return false;
  const std::vector<std::uint32_t>& changed = since->changed;
  const bool in_place = !since->anchored;
  // A decision that left its check found every node at its last index,
  // as `previous` still says.
  if (!last_checked) std::iota(frame.previous.begin(), frame.previous.end(), 0u);
  // Every node's own answer first: the fit of one as decided, which its
  // entry's unchanged hashes leave to be copied.
  std::memcpy(frame.keep.data(), frame.own_fit.data(), n);
  for (const std::uint32_t i : changed)
    frame.keep[i] = decide_node(px, frame, i, &last[i], frame.scene_changed[i] != 0, ask) ? 1 : 0;
  // Then each node that may not be copied drops its ancestors, up to one
  // dropped before, whose own were dropped with it; a node that was not
  // decided again may not be copied only when it is unfit.
  std::uint8_t* const keep = frame.keep.data();
  std::uint32_t kept = n;
  std::uint64_t unfit = 0;
  auto redone = changed.begin();
  for (const void* at = std::memchr(keep, 0, n); at != nullptr;) {
    const auto i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(at) - keep);
    while (redone != changed.end() && *redone < i)
      ++redone;
    if (redone == changed.end() || *redone != i) ++unfit;
    --kept;
    for (std::optional<std::uint32_t> up = nodes[i].parent; up && keep[*up] != 0;
         up = nodes[*up].parent) {
      keep[*up] = 0;
      --kept;
    }
    at = std::memchr(keep + i + 1, 0, n - i - 1);
  }
  KeepCounters& counters = px.paint.pass.keep.counters;
  counters.unfit += unfit;
  counters.same += n - changed.size() - unfit;
  frame.rows_in_place = rows_stay_in_place(px, frame, in_place, kept);
  CarriedRuns spare = last_checked ? std::move(last_checked->carried) : CarriedRuns{};
  std::vector<UnvisitedRun> last_unvisited;
  std::vector<UnvisitedRun> unvisited;
  if (last_checked) {
    last_unvisited = std::move(last_checked->unvisited);
    unvisited = std::move(last_checked->last_unvisited);
    unvisited.clear();
  }
  frame.checked = CheckedDecision{.commit = px.commit.count,
                                  .redecided = std::move(since->changed),
                                  .texts = std::move(since->texts),
                                  .text_layouts = std::move(since->text_layouts),
                                  .carried = take_noted_runs(px, frame, std::move(spare)),
                                  .carried_from_last = carried_from_last,
                                  .last_unvisited = std::move(last_unvisited),
                                  .unvisited = std::move(unvisited)};
  return true;
}

// The decision's tables for `n` nodes, none kept and none with a last
// entry yet; the node decisions write the rest whole.
void start_decision_tables(KeepFrame& frame, std::uint32_t n) {
  frame.keep.assign(n, 0);
  frame.previous.assign(n, kNoKeepEntry);
  frame.subtree_end.assign(n, n);
  frame.row_hashes.resize_for_overwrite(n);
  frame.scene_hashes.resize_for_overwrite(n);
  frame.own_fit.resize_for_overwrite(n);
  frame.paint_keys.resize_for_overwrite(n);
  frame.open.clear();
}

// Whether node `i`'s scene record changed, `all_changed` while every
// node's did.
[[gnu::always_inline]] inline bool take_scene_change(bool all_changed, ChangedNodes& changed_nodes,
                                                     std::uint32_t i) {
  return all_changed || changed_nodes.take(i);
}

// The subtree end of every node, from the parents the order pass noted
// in its check keys while it read the nodes: a pass over the nodes
// themselves would read a line of each, long out of the cache.
void close_every_subtree(const PaintCx& px, KeepFrame& frame) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  const std::span<const NodeCheckKey> keys = keep_noted_check_keys(px, frame);
  if (keys.empty()) {
    for (std::uint32_t i = 0; i < n; ++i)
      close_subtrees_before(frame, i, px.tree.nodes[i].parent);
    return;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto offset = static_cast<std::uint32_t>(keys[i].parent_offset);
    close_subtrees_before(frame, i, offset == 0 ? std::nullopt : std::optional(i - offset));
  }
}

// With no last entries, as before the first pass, no node is kept: each
// is decided for the entry its visit writes and the next decision, which
// finds the hashes there, with no entry to find or ancestor to drop. A
// calm pass leaves that to the walk, which decides each node as it notes
// the node's entry, while the node's lines and scene record are in the
// cache: a pass of its own read them a second time, long out of it. The
// walk decides what this pass would: a node's answer reads the node, the
// scene and the builder's keep values, which nothing of the walk changes,
// and the scale-settle table only in a pass that is not calm. With no last
// entries the walk copies nothing, so it notes an entry for every node,
// visited or passed over, and the tables are whole before any decision
// after the walk reads them.
void decide_fresh_nodes(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  start_decision_tables(frame, n);
  if (ask.calm) {
    close_every_subtree(px, frame);
    frame.walk_decision = WalkDecision{
        .keys = ask.keys, .keys_hold = ask.keys_hold, .keys_at_defaults = ask.keys_at_defaults};
  } else {
    const bool all_changed = frame.scene_changed_all;
    ChangedNodes changed_nodes(frame.scene_changed_nodes);
    for (std::uint32_t i = 0; i < n; ++i) {
      close_subtrees_before(frame, i, px.tree.nodes[i].parent);
      const bool changed = take_scene_change(all_changed, changed_nodes, i);
      decide_node(px, frame, i, nullptr, changed, ask);
    }
  }
  frame.open.clear();
  frame.rows_in_place = false;
}

void decide_every_node(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask) {
  const NodeRows<KeepEntry>& last = px.paint.last_display_list.keep;
  if (last.empty()) {
    decide_fresh_nodes(px, frame, ask);
    return;
  }
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  // One pass finds each node's last entry and subtree end and decides it.
  start_decision_tables(frame, n);
  const bool all_changed = frame.scene_changed_all;
  ChangedNodes changed_nodes(frame.scene_changed_nodes);
  PreviousEntries previous(last);
  // Rows stay in place only while every node's last entry sits at its
  // index. An anchored node reads the bounds of a node the walk may not
  // have visited yet, which rows kept in place would answer from last pass.
  bool in_place = last.size() == n;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RetainedNode& node = px.tree.nodes[i];
    const bool changed = take_scene_change(all_changed, changed_nodes, i);
    close_subtrees_before(frame, i, node.parent);
    const std::uint32_t p = previous.next(node.node_id);
    frame.previous[i] = p;
    in_place = in_place && p == i && node.anchor() == nullptr;
    const KeepEntry* prev = p == kNoKeepEntry ? nullptr : &last[p];
    bool keep = decide_node(px, frame, i, prev, changed, ask);
    if (keep && node.parent) {
      const std::uint32_t q = frame.previous[*node.parent];
      keep = q != kNoKeepEntry && q + static_cast<std::uint32_t>(prev->parent_offset) == p;
    }
    frame.keep[i] = keep ? 1 : 0;
    if (keep) {
      ++kept;
    } else {
      kept -= drop_open_ancestors(frame);
    }
  }
  frame.open.clear();
  frame.rows_in_place = rows_stay_in_place(px, frame, in_place, kept);
}

void decide_nodes(const PaintCx& px, KeepFrame& frame, std::span<const NodeTextRange> selection,
                  const KeepDecisionMark& mark, std::optional<CheckedDecision>& last_checked) {
  const NodeAsk ask{.calm = mark.calm,
                    .selection = selection,
                    .keys = keep_key_tables(px.paint.keep),
                    .keys_hold = paint_keys_hold(frame, mark),
                    .keys_at_defaults = keys_at_defaults(px.paint.keep, px.tree.nodes.size())};
  mark_scene_changes(px, frame);
  if (!redecide_changed_nodes(px, frame, ask, last_checked)) decide_every_node(px, frame, ask);
}

// Rows kept in place: this pass's per-node tables trade places with last
// pass's, which hold every node's rows of last pass at its index, as the
// decision found. A kept subtree's rows are then where a copy would put
// them; every other node is visited, and its visit writes all its rows
// once `keep_save_rows` kept last pass's. Last pass's tables are stale
// from here on, as after a whole take: the keep steps read a visited
// node's last rows from the saved ones, and nothing else reads them.
bool keep_rows_in_place(const PaintCx& px) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  const std::size_t n = px.tree.nodes.size();
  const auto sized = [n](const DisplayList& l) {
    return l.keep.size() == n && l.records.size() == n && l.painted_bounds.size() == n &&
           l.paint_scales.size() == n && l.in_view.size() == n;
  };
  if (!sized(list) || !sized(last)) return false;
  std::swap(list.records, last.records);
  std::swap(list.painted_bounds, last.painted_bounds);
  std::swap(list.paint_scales, last.paint_scales);
  std::swap(list.in_view, last.in_view);
  std::swap(list.keep, last.keep);
  return true;
}

// Whether nothing the decision reads outside the nodes' records, the last
// entries, the keep values and the scene is in use: no selection, held
// node, kept layer byte, loop, reveal, settling scale or text drawn scaled.
bool decision_calm(const PaintCx& px, std::span<const NodeTextRange> selection) {
  const PaintKeepInputs& in = px.paint.keep;
  return selection.empty() && in.held_values.empty() && in.held_ids[0].empty() &&
         in.held_ids[1].empty() && in.layers.empty() && px.paint.loops.loops.empty() &&
         px.paint.loops.reveals.empty() && px.paint.scale_settle.empty() &&
         px.paint.content.scaled_texts.last_scaled.empty();
}

// Calm, with no change in the scene.
bool decision_quiet(const PaintCx& px, bool calm) {
  const OwnerChanges& changes = px.motion.scene.store().owner_changes();
  const RetainedTree& tree = px.tree;
  return calm && !changes.all() && changes.ids().empty() &&
         tree.node_ids.size() == tree.nodes.size();
}

KeepDecisionMark decision_mark(const PaintCx& px, std::span<const NodeTextRange> selection) {
  const bool calm = decision_calm(px, selection);
  return {.summary_stamp = px.tree.summary.stamp,
          .nodes = px.tree.nodes.size(),
          .frame_key = px.paint.pass.keep.frame_key,
          .inputs_stamp = px.paint.keep.values_stamp,
          .calm = calm,
          .quiet = decision_quiet(px, calm)};
}

// The last pass kept every node and nothing its decision read changed, so
// deciding node by node would give what that pass decided, from the same
// entries: the last pass's list is its entries as they were. Its tables
// stand; the walk starts each visited node's entry from its last one's
// hashes, which the decision would have found again.
void take_last_decision(const PaintCx& px, KeepFrame& frame) {
  KeepState& keep = px.paint.pass.keep;
  keep.decision_taken = true;
  keep.counters.same += px.tree.nodes.size();
  frame.hashes_from_last = true;
}

// A subtree the walk draws out of its index range, this pass or the last,
// is not copied; its ancestors may be, where their runs hold their ranges.
void find_walk_spans(const PaintCx& px, KeepFrame& frame) {
  std::swap(frame.scattered, frame.last_scattered);
  if (frame.subtree_end.empty() || !follows_paint_order(px)) {
    frame.scattered.clear();
    return;
  }
  find_scattered_subtrees(px.tree.paint_order, px.tree.nodes, frame.subtree_end, frame.scattered);
}

}  // namespace

const char* yes_no(bool v) {
  return v ? "true" : "false";
}

void find_subtree_ends(const PaintCx& px, KeepFrame& frame) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  frame.subtree_end.assign(n, n);
  frame.open.clear();
  for (std::uint32_t i = 0; i < n; ++i)
    close_subtrees_before(frame, i, px.tree.nodes[i].parent);
  frame.open.clear();
}

void decide_in_walk(const PaintCx& px, KeepFrame& frame, std::uint32_t i) {
  if (!frame.walk_decision) return;
  const NodeAsk ask{.calm = true,
                    .selection = {},
                    .keys = frame.walk_decision->keys,
                    .keys_hold = frame.walk_decision->keys_hold,
                    .keys_at_defaults = frame.walk_decision->keys_at_defaults};
  answer_node(px, frame, i, nullptr, true, ask);
}

void decide_keep(const PaintCx& px, KeepFrame& frame, std::span<const NodeTextRange> selection) {
  KeepState& keep = px.paint.pass.keep;
  keep.kept_nodes = 0;
  keep.decision_taken = false;
  frame.open.clear();
  frame.hashes_from_last = false;
  frame.walk_decision.reset();
  frame.rows_in_place = false;
  frame.visited_nodes.clear();
  const bool last_took_whole = std::exchange(frame.took_whole, false);
  if (!keep_switched_off(px)) take_frame_key(px, frame);
  PassAsk ask{.nodes = !px.tree.nodes.empty(),
              .recording = keep.recording,
              .reuse_allowed = keep.reuse_allowed,
              .last_took_whole = last_took_whole};
  // The mark is worked out only for a pass that decides.
  std::optional<KeepDecisionMark> mark;
  if (decide_pass(ask) != KeepDecision::Paint) {
    mark = decision_mark(px, selection);
    ask.decided_alike = mark->quiet && frame.decided == *mark;
  }
  const KeepDecision decision = decide_pass(ask);
  if (decision == KeepDecision::Paint) {
    frame.keep.assign(px.tree.nodes.size(), 0);
    frame.previous.clear();
    frame.subtree_end.clear();
    frame.decided.reset();
    frame.checked.reset();
  } else if (decision == KeepDecision::TakeLast) {
    // The pass that took the whole tree kept no rows in place, so it
    // left nothing checked.
    take_last_decision(px, frame);
  } else {
    // Only a decision that checked the nodes, and kept rows in place,
    // leaves the next what it found.
    std::optional<CheckedDecision> last_checked = std::exchange(frame.checked, std::nullopt);
    decide_nodes(px, frame, selection, *mark, last_checked);
    frame.decided = mark;
    if (frame.rows_in_place) frame.rows_in_place = keep_rows_in_place(px);
    if (!frame.rows_in_place) frame.checked.reset();
  }
  find_walk_spans(px, frame);
  // What changes from here on is the next pass's to hash again.
  px.motion.scene.store().owner_changes().clear();
}

std::span<NodeCheckKey> keep_check_key_room(KeepFrame& frame, std::uint64_t commit, std::size_t n) {
  NotedCheckKeys& noted = frame.check_keys;
  // Keys that describe no tree hold none of their room.
  if (n == 0 || (!frame.row_hashes.empty() && frame.row_hashes.size() != n)) {
    noted.keys = {};
    return {};
  }
  noted.commit = commit;
  noted.keys.resize_for_overwrite(n);
  return {noted.keys.data(), n};
}

// A commit's apply notes the keys after it took its tree in, and until the
// next apply the nodes' ids, revisions and parents change only as finished
// exits leave the tree, which leaves it fewer nodes: keys of the pass's
// commit and the tree's count are the nodes' own.
std::span<const NodeCheckKey> keep_noted_check_keys(const PaintCx& px, const KeepFrame& frame) {
  const NotedCheckKeys& noted = frame.check_keys;
  if (noted.commit != px.commit.count || noted.keys.size() != px.tree.nodes.size()) return {};
  return {noted.keys.data(), noted.keys.size()};
}

}  // namespace tarn
