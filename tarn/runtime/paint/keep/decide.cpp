#include "tarn/runtime/paint/keep/decide_parts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <variant>

#include "tarn-motion/owner_changes.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/env_settings.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/follow_order.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/keep.h"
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
  keep.reuse_allowed = keep.last_on && (key == keep.frame_key || keep.ignore_frame_key) &&
                       !keep.forget && !px.paint.last_display_list.keep.empty();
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

// How many nodes ahead the decision asks for a node's scene record while
// the scene reports every node changed: the row hash reads it first, and
// it is seldom in the cache. A few changed nodes are not worth asking
// ahead for.
constexpr std::uint32_t kPrefetchAhead = 4;

void prefetch_scene_node(const PaintCx& px, const RetainedNode& node) {
  const Scene& scene = px.motion.scene;
  const std::uint32_t slot = scene.slot_of(node.node_id);
  if (slot != kNone) __builtin_prefetch(&scene.node(slot).record);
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
};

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
  // moves on with time alone. A calm pass found none settling.
  const bool settles =
      !ask.calm && !px.paint.scale_settle.empty() && px.paint.scale_settle.contains(node.node_id);
  // A calm pass holds nothing apart: the node's own paint answers.
  const bool own_fit = keepable && (ask.calm ? paint_stands(px, i, ask.keys.values[2])
                                             : node_fit(px, i, ask.selection));
  const std::uint64_t scene = scene_hash_now(px, i, prev, changed);
  if (!ask.keys_hold) frame.paint_keys[i] = keep_key(ask.keys, i);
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
  return in_place && n > 0 && frame.keep[0] == 0 && 2 * std::size_t{kept} >= n &&
         px.paint.pass.keep.reuse_allowed && !follows_paint_order(px);
}

// The last decision's tables by node, as the check of each node reads
// them. Read through the frame, each table's start would be loaded again
// at every node: the list of changed nodes the check grows might, as far
// as the compiler knows, have moved it.
struct DecidedTables {
  std::span<const std::uint64_t> row_hashes;
  std::span<const std::uint64_t> scene_hashes;
  std::span<const std::uint8_t> scene_changed;
  std::span<const std::uint8_t> own_fit;
  std::span<const std::uint64_t> paint_keys;
};

// Whether the last decision's answers stand for the text at `i`, whose
// revision, scene record and last entry stand as that decision found
// them: its fit and row hash also follow from its layout. The revision
// declares the text, which the node is not read for. Inlined into the
// checks' loops, which ask it of every text.
[[gnu::always_inline]] inline bool text_as_decided(const PaintCx& px, const DecidedTables& decided,
                                                   std::uint32_t i, const RetainedNode& node,
                                                   const KeepEntry& prev) {
  const bool own_fit =
      prev.keepable != 0 && text_paint_stands(px, node) && unmarked(i, px.paint.keep.values[2]);
  return own_fit == (decided.own_fit[i] != 0) &&
         join_row_hash(add_layout_of_text(decided.paint_keys[i], node), prev.scene_hash) ==
             decided.row_hashes[i];
}

// What the check of the nodes against the last decision found.
struct NodesSinceDecided {
  // The nodes whose answers do not stand, in index order.
  std::vector<std::uint32_t> changed;
  // The texts that matched their entries, left to ask of their layout, in
  // index order.
  std::vector<std::uint32_t> texts;
  // Beside each of those texts, the layout it holds; empty after the check
  // of every node, which notes none.
  std::vector<TextLayoutKey> text_layouts;
  bool anchored = false;
};

// The layout the text of `node` holds, as add_text_layout and
// text_paint_stands read it.
TextLayoutKey text_layout_key(const RetainedNode& node) {
  TextLayoutKey key{.cut = node.text_cut, .generation = node.text_generation};
  if (!node.measured_text) return key;
  if (const TextLayout* layout = std::get_if<TextLayout>(&*node.measured_text)) {
    key.measured = TextLayoutKey::Measured::Layout;
    key.layout = reinterpret_cast<std::uintptr_t>(layout->get());
  } else {
    key.measured = TextLayoutKey::Measured::Paragraphs;
  }
  return key;
}

// What the check of one node against its last entry found.
enum class NodeCheck : std::uint8_t {
  // At its index stands another node, or the node under another parent.
  Moved,
  // Its revision, scene record or entry differ from what the decision found.
  Changed,
  // A text matching its entry, whose layout is left to ask.
  Text,
  // A node matching its entry.
  Same,
};

// The check of one node, inlined into the passes over the nodes. The
// tables' starts are read once: the passes' writes might, as far as the
// compiler knows, have moved them.
class NodeChecker {
 public:
  explicit NodeChecker(const DecidedTables& decided)
      : scene_changed_(decided.scene_changed.data()),
        row_hashes_(decided.row_hashes.data()),
        scene_hashes_(decided.scene_hashes.data()) {}

  // A node's answers stand while neither its revision nor its scene
  // record changed since the last decision and its entry holds the hashes
  // that decision found; apart from a text's, its fit follows from its
  // revision and the keep values, which both stand. A node keeping its
  // revision declares what its entry noted, which it is not read for.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const RetainedNode& node,
                                         const KeepEntry& prev, bool& anchored) const {
    return check(i, node_check_key(node, i), node, prev, anchored);
  }

  // The same, with what the check reads of the node itself given as `key`:
  // the node is read only for its anchor, once its revision changed.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const NodeCheckKey& key,
                                         const RetainedNode& node, const KeepEntry& prev,
                                         bool& anchored) const {
    if (prev.node_id != key.node_id || prev.parent_offset != key.parent_offset)
      return NodeCheck::Moved;
    if (prev.generation != key.revision) {
      anchored |= node.anchor() != nullptr;
      return NodeCheck::Changed;
    }
    anchored |= (prev.declared & kKeepAnchored) != 0;
    if (scene_changed_[i] != 0 || prev.row_hash != row_hashes_[i] ||
        prev.scene_hash != scene_hashes_[i]) {
      return NodeCheck::Changed;
    }
    return (prev.declared & kKeepText) != 0 ? NodeCheck::Text : NodeCheck::Same;
  }

 private:
  const std::uint8_t* scene_changed_;
  const std::uint64_t* row_hashes_;
  const std::uint64_t* scene_hashes_;
};

// Of the texts `asked`, in index order, those whose layout leaves the
// last decision's answers standing go; the others join the changed nodes
// in index order.
void ask_text_layouts(const PaintCx& px, const DecidedTables& decided,
                      std::span<const KeepEntry> entries, std::span<const std::uint32_t> asked,
                      NodesSinceDecided& out) {
  std::vector<std::uint32_t> changed_texts;
  for (const std::uint32_t i : asked) {
    if (!text_as_decided(px, decided, i, px.tree.nodes[i], entries[i])) changed_texts.push_back(i);
  }
  if (changed_texts.empty()) return;
  std::vector<std::uint32_t> changed;
  changed.reserve(out.changed.size() + changed_texts.size());
  std::ranges::merge(out.changed, changed_texts, std::back_inserter(changed));
  out.changed = std::move(changed);
}

// Checks each node against its last entry, reading the node's check key
// from `key_of`; none when a node stands elsewhere than at its last index
// under its last parent. The pass over every node makes no call, so that
// what it reads of the tables stays in registers: it writes the nodes it
// finds changed, and the texts, to room made for every node. A text is
// asked of its layout as it is found, while its entry is in the cache.
// Kept out of the decision's body, whose other steps would take the
// registers the pass needs.
template <class KeyOf>
[[gnu::noinline]] std::optional<NodesSinceDecided> check_every_node(
    const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
    KeyOf key_of) {
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const std::size_t n = entries.size();
  const auto room = std::make_unique_for_overwrite<std::uint32_t[]>(2 * n);
  std::uint32_t* const changed = room.get();
  std::uint32_t* const texts = changed + n;
  std::size_t changed_count = 0;
  std::size_t text_count = 0;
  bool anchored = false;
  const NodeChecker checker(decided);
  const RetainedNode* node = nodes.data();
  const KeepEntry* prev = entries.data();
  for (std::uint32_t i = 0; i < n; ++i, ++node, ++prev) {
    switch (checker.check(i, key_of(i, *node), *node, *prev, anchored)) {
      case NodeCheck::Moved:
        return std::nullopt;
      case NodeCheck::Changed:
        changed[changed_count++] = i;
        break;
      case NodeCheck::Text:
        texts[text_count++] = i;
        if (!text_as_decided(px, decided, i, *node, *prev)) changed[changed_count++] = i;
        break;
      case NodeCheck::Same:
        break;
    }
  }
  return NodesSinceDecided{.changed = std::vector(changed, changed + changed_count),
                           .texts = std::vector(texts, texts + text_count),
                           .text_layouts = {},
                           .anchored = anchored};
}

// The check of every node, from the keys the order pass noted where there
// are any of this tree.
std::optional<NodesSinceDecided> nodes_since_decided(const PaintCx& px, const KeepFrame& frame,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries) {
  const std::span<const NodeCheckKey> noted = keep_noted_check_keys(px, frame);
  if (!noted.empty()) {
    const NodeCheckKey* const keys = noted.data();
    return check_every_node(px, decided, entries,
                            [keys](std::uint32_t i, const RetainedNode&) { return keys[i]; });
  }
  return check_every_node(px, decided, entries, [](std::uint32_t i, const RetainedNode& node) {
    return node_check_key(node, i);
  });
}

// The texts a check notes with their layouts, in index order, written
// over the last decision's lists while each lands where that decision
// noted it: a carried text then costs the read of what it held and no
// write, where lists filled afresh would pay a line for every two texts.
// A text landing elsewhere moves the notes to lists of their own. A note
// in place writes only the slot of the text it notes, and no later note
// reads that slot as carried: the slots before the next are of texts
// noted, carried or checked, and a checked text is not read as carried.
class TextNotes {
 public:
  TextNotes(std::vector<std::uint32_t>&& texts, std::vector<TextLayoutKey>&& layouts)
      : last_texts_(std::move(texts)),
        last_layouts_(std::move(layouts)),
        in_place_(last_layouts_.size() == last_texts_.size()) {
    if (!in_place_) reserve();
  }

  // The carried texts at [first, last) of the last lists, each known to
  // hold the layout noted there, which is not read.
  void note_standing(std::size_t first, std::size_t last) {
    if (in_place_ && first != noted_) leave_place();
    if (in_place_) {
      noted_ = last;
      return;
    }
    const auto at = [](const auto& list, std::size_t k) {
      return list.begin() + static_cast<std::ptrdiff_t>(k);
    };
    texts_.insert(texts_.end(), at(last_texts_, first), at(last_texts_, last));
    layouts_.insert(layouts_.end(), at(last_layouts_, first), at(last_layouts_, last));
  }

  // The carried text at `k` of the last lists; gives whether it holds the
  // layout noted there.
  bool note_carried(std::size_t k, const TextLayoutKey& key) {
    const bool same = k < last_layouts_.size() && last_layouts_[k] == key;
    if (in_place_ && k != noted_) leave_place();
    if (in_place_) {
      if (!same) last_layouts_[k] = key;
      ++noted_;
    } else {
      push(last_texts_[k], key);
    }
    return same;
  }

  // The text at node `i`, checked.
  void note_checked(std::uint32_t i, const TextLayoutKey& key) {
    if (in_place_ && (noted_ == last_texts_.size() || last_texts_[noted_] != i)) leave_place();
    if (in_place_) {
      last_layouts_[noted_++] = key;
    } else {
      push(i, key);
    }
  }

  [[nodiscard]] std::span<const std::uint32_t> last_texts() const { return last_texts_; }

  // The notes, handed to `out`.
  void finish(NodesSinceDecided& out) && {
    if (in_place_) {
      last_texts_.resize(noted_);
      last_layouts_.resize(noted_);
      texts_ = std::move(last_texts_);
      layouts_ = std::move(last_layouts_);
    }
    out.texts = std::move(texts_);
    out.text_layouts = std::move(layouts_);
  }

 private:
  void reserve() {
    texts_.reserve(last_texts_.size());
    layouts_.reserve(last_texts_.size());
  }

  void leave_place() {
    in_place_ = false;
    reserve();
    texts_.assign(last_texts_.begin(), last_texts_.begin() + static_cast<std::ptrdiff_t>(noted_));
    layouts_.assign(last_layouts_.begin(),
                    last_layouts_.begin() + static_cast<std::ptrdiff_t>(noted_));
  }

  void push(std::uint32_t i, const TextLayoutKey& key) {
    texts_.push_back(i);
    layouts_.push_back(key);
  }

  std::vector<std::uint32_t> last_texts_;
  std::vector<TextLayoutKey> last_layouts_;
  bool in_place_;
  std::size_t noted_ = 0;
  std::vector<std::uint32_t> texts_;
  std::vector<TextLayoutKey> layouts_;
};

// The first nodes of the runs the commit of the last decision's tree
// carried, each with the parent offset noted beside its run, asked in
// index order.
class LastRoots {
 public:
  explicit LastRoots(const CarriedRuns& carried)
      : run_(carried.runs.data()), end_(run_ + carried.runs.size()) {}

  // Whether node `i` was a run's first with `offset` noted beside it; `i`
  // grows from one call to the next.
  [[nodiscard]] bool noted(std::uint32_t i, std::int32_t offset) {
    while (run_ != end_ && run_->nodes.start < i)
      ++run_;
    return run_ != end_ && run_->nodes.start == i && run_->root_offset == offset;
  }

  // How many of `runs`, from the first on, each starting where the one
  // before it ended and ending by `limit`, were noted one after another
  // alike, each first node with its offset; `runs` start past the nodes
  // asked before, and the next ask lies past them.
  [[nodiscard]] std::size_t alike(std::span<const RootedRun> runs, std::uint32_t limit) {
    const std::uint32_t first = runs.front().nodes.start;
    while (run_ != end_ && run_->nodes.start < first)
      ++run_;
    const auto noted = static_cast<std::size_t>(end_ - run_);
    std::size_t k = 0;
    for (; k < runs.size() && k < noted; ++k) {
      const RootedRun& now = runs[k];
      if (now.nodes.end > limit || now.nodes.start != run_[k].nodes.start ||
          now.root_offset != run_[k].root_offset ||
          (k > 0 && now.nodes.start != runs[k - 1].nodes.end))
        break;
    }
    run_ += k;
    return k;
  }

 private:
  const RootedRun* run_;
  const RootedRun* end_;
};

// The check of `nodes_since_carried` below, a method a step, over the
// places in the nodes, the doubt list and the texts its steps share.
class CarriedCheck {
 public:
  CarriedCheck(const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
               const CarriedRuns& carried, CheckedDecision& last,
               std::span<const std::uint32_t> scene_changed)
      : nodes_(px.tree.nodes),
        entries_(entries),
        n_(static_cast<std::uint32_t>(entries.size())),
        doubt_(nodes_in_doubt(last.redecided, scene_changed)),
        d_(doubt_.begin()),
        layouts_noted_(last.text_layouts.size() == last.texts.size() &&
                       px.paint.loops.reveals.empty()),
        notes_(std::move(last.texts), std::move(last.text_layouts)),
        texts_(notes_.last_texts()),
        t_(texts_.begin()),
        checker_(decided),
        last_roots_(last.carried),
        laid_(layouts_noted_ && carried.laid_texts ? &*carried.laid_texts : nullptr),
        runs_(carried.runs) {
    if (laid_ != nullptr) next_laid_ = laid_->begin();
  }

  // Every node in index order, the carried runs as they stand; none when a
  // node moved.
  std::optional<NodesSinceDecided> run(const PaintCx& px, const DecidedTables& decided) && {
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      if (!check_to(runs_[r].nodes.start)) return std::nullopt;
      skip_to(at_);
      if (const std::size_t stretch = stretch_at(r); stretch > 0) {
        r += stretch - 1;
        at_ = runs_[r].nodes.end;
        note_carried_texts(at_);
        continue;
      }
      if (!walk_run(runs_[r])) return std::nullopt;
    }
    if (!check_to(n_)) return std::nullopt;
    out_.anchored = anchored_;
    std::move(notes_).finish(out_);
    ask_text_layouts(px, decided, entries_, asked_, out_);
    return std::move(out_);
  }

 private:
  static std::vector<std::uint32_t> nodes_in_doubt(std::span<const std::uint32_t> redecided,
                                                   std::span<const std::uint32_t> scene_changed) {
    std::vector<std::uint32_t> doubt;
    doubt.reserve(redecided.size() + scene_changed.size());
    std::ranges::set_union(redecided, scene_changed, std::back_inserter(doubt));
    return doubt;
  }

  // False when node `i` moved.
  bool check(std::uint32_t i) {
    switch (checker_.check(i, nodes_[i], entries_[i], anchored_)) {
      case NodeCheck::Moved:
        return false;
      case NodeCheck::Changed:
        out_.changed.push_back(i);
        break;
      case NodeCheck::Text:
        notes_.note_checked(i, text_layout_key(nodes_[i]));
        asked_.push_back(i);
        break;
      case NodeCheck::Same:
        break;
    }
    return true;
  }

  // Checks every node from `at_` up to `end`, which `at_` then is.
  bool check_to(std::uint32_t end) {
    for (; at_ < end; ++at_) {
      if (!check(at_)) return false;
    }
    return true;
  }

  void skip_to(std::uint32_t i) {
    while (d_ != doubt_.end() && *d_ < i)
      ++d_;
    while (t_ != texts_.end() && *t_ < i)
      ++t_;
  }

  // A run's first node keeps its id, revision and entry; under another
  // parent it stands elsewhere than the entry says, its parent offset
  // noted beside the run as the apply left the tree. The last decision
  // found the entry of a node that was a run's first then too holding the
  // offset noted beside that run, and its pass left the entry so or wrote
  // it from that node, unless it decided the node again, which the doubt
  // lists: an offset noted alike stands with no read of the entry. Nor is
  // an anchor read there: a decision that kept rows in place found no node
  // anchored, and a carried node keeps the extras an anchor lies in.
  bool first_stands(const RootedRun& run) {
    const std::uint32_t i = run.nodes.start;
    if (last_roots_.noted(i, run.root_offset)) return true;
    const KeepEntry& prev = entries_[i];
    anchored_ |= (prev.declared & kKeepAnchored) != 0;
    return prev.parent_offset == run.root_offset;
  }

  // Runs one after another from run `r` on, none holding a node in doubt,
  // each first of which was noted with its offset beside the last
  // decision's runs, are taken at once: each first stands as
  // `first_stands` finds it, no node lies between them to check, and only
  // their texts are asked, as they are of each run.
  std::size_t stretch_at(std::size_t r) {
    return last_roots_.alike(runs_.subspan(r), d_ != doubt_.end() ? *d_ : n_);
  }

  // The nodes of one run: its first as it stands, the nodes in doubt
  // checked, the texts asked.
  bool walk_run(const RootedRun& carried_run) {
    const KeepRange& run = carried_run.nodes;
    if ((d_ == doubt_.end() || *d_ != at_) && !first_stands(carried_run)) return false;
    for (;;) {
      const std::uint32_t next_doubt = d_ != doubt_.end() && *d_ < run.end ? *d_ : run.end;
      note_carried_texts(next_doubt);
      if (next_doubt == run.end) break;
      if (!check(next_doubt)) return false;
      ++d_;
      if (t_ != texts_.end() && *t_ == next_doubt) ++t_;
    }
    at_ = run.end;
    return true;
  }

  // A carried text the commit told no lay-out of since the last apply
  // holds the layout the last decision noted, which is not read: its node
  // is the one that decision read, moved over whole to the same index; a
  // commit's lay-out and its carry of layouts write a text only as they
  // lay it out, the carry passing moved runs by, and the list the commit
  // tells holds every text of every lay-out since that apply; a fill of
  // lazy paragraphs between them writes only texts held as paragraphs,
  // which every lay-out lays out again. With no layouts noted, or a word
  // reveal running, every carried text is asked in full. This is the end
  // of the texts from `t_` on, before `end`, that no lay-out wrote since
  // the last apply; `t_` itself when it was laid out or none is told.
  std::span<const std::uint32_t>::iterator standing_to(std::uint32_t end) {
    if (laid_ == nullptr) return t_;
    while (next_laid_ != laid_->end() && *next_laid_ < *t_)
      ++next_laid_;
    const std::uint32_t stands_to = next_laid_ != laid_->end() ? std::min(end, *next_laid_) : end;
    // A run holds a text or two: a scan finds their end sooner than a
    // search of every text after them.
    auto past = t_;
    while (past != texts_.end() && *past < stands_to)
      ++past;
    return past;
  }

  // The carried texts from `t_` on that lie before `end`, noted in one
  // loop rather than a call each, the standing ones a stretch at a time.
  void note_carried_texts(std::uint32_t end) {
    while (t_ != texts_.end() && *t_ < end) {
      const auto k = static_cast<std::size_t>(t_ - texts_.begin());
      if (const auto past = standing_to(end); past != t_) {
        notes_.note_standing(k, static_cast<std::size_t>(past - texts_.begin()));
        t_ = past;
        continue;
      }
      const bool same = notes_.note_carried(k, text_layout_key(nodes_[*t_]));
      if (!layouts_noted_ || !same) asked_.push_back(*t_);
      ++t_;
    }
  }

  const std::span<const RetainedNode> nodes_;
  const std::span<const KeepEntry> entries_;
  const std::uint32_t n_;
  // The nodes the last decision decided again or the scene changed since.
  const std::vector<std::uint32_t> doubt_;
  std::vector<std::uint32_t>::const_iterator d_;
  const bool layouts_noted_;
  TextNotes notes_;
  const std::span<const std::uint32_t> texts_;
  std::span<const std::uint32_t>::iterator t_;
  const NodeChecker checker_;
  LastRoots last_roots_;
  const std::vector<std::uint32_t>* const laid_;
  std::vector<std::uint32_t>::const_iterator next_laid_{};
  const std::span<const RootedRun> runs_;
  std::uint32_t at_ = 0;
  bool anchored_ = false;
  NodesSinceDecided out_;
  // The texts whose layout is asked in full: those checked, and those
  // carried that hold another layout than the last decision noted.
  std::vector<std::uint32_t> asked_;
};

// The same check, after a commit that carried the runs of `carried` over
// whole from the tree the last decision checked, whose pass kept rows in
// place: a node inside a run holds what it held, so its answers stand
// unless the last decision decided it again or the scene changed it
// since; a run's first node is asked only of its parent, which is new. Of
// the nodes standing only the texts are asked of their layout, which a
// commit lays out again without a new revision; a text holding the layout
// the last decision found it holding is read no further: its entry, its
// tables and the keep values it was asked against stand as that decision
// left them. Every other node is checked.
std::optional<NodesSinceDecided> nodes_since_carried(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     const CarriedRuns& carried,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed) {
  return CarriedCheck(px, decided, entries, carried, last, scene_changed).run(px, decided);
}

// Whether the runs noted as the commit applied are of the pass's tree,
// which changes after the apply only as finished exits leave it, with
// fewer nodes.
bool runs_noted_of_tree(const PaintCx& px, const KeepFrame& frame) {
  return frame.carried.commit == px.commit.count && frame.carried.nodes == px.tree.nodes.size();
}

// Whether the decision may take the runs the commit carried for checked:
// the last decision checked the tree the commit carried them from, and its
// pass kept rows in place.
bool carried_runs_hold(const PaintCx& px, const KeepFrame& frame,
                       const std::optional<CheckedDecision>& last) {
  return last && last->commit + 1 == px.commit.count && !frame.carried.runs.empty() &&
         runs_noted_of_tree(px, frame);
}

// The runs noted of the decision's tree, which it checked, for the next
// decision; `spare`, the last decision's, lends its room to the next note.
CarriedRuns take_noted_runs(const PaintCx& px, KeepFrame& frame, CarriedRuns spare) {
  if (runs_noted_of_tree(px, frame)) {
    std::swap(spare, frame.carried);
  } else {
    spare.runs.clear();
  }
  return spare;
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
  std::optional<NodesSinceDecided> since =
      carried_from_last ? nodes_since_carried(px, decided, entries, frame.carried, *last_checked,
                                              frame.scene_changed_nodes)
                        : nodes_since_decided(px, frame, decided, entries);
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
// node's did; the record of the node a few ahead is asked for then.
[[gnu::always_inline]] inline bool take_scene_change(const PaintCx& px, bool all_changed,
                                                     ChangedNodes& changed_nodes, std::uint32_t i,
                                                     std::uint32_t n) {
  if (!all_changed) return changed_nodes.take(i);
  if (i + kPrefetchAhead < n) prefetch_scene_node(px, px.tree.nodes[i + kPrefetchAhead]);
  return true;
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
    frame.walk_decision = WalkDecision{.keys = ask.keys, .keys_hold = ask.keys_hold};
  } else {
    const bool all_changed = frame.scene_changed_all;
    ChangedNodes changed_nodes(frame.scene_changed_nodes);
    for (std::uint32_t i = 0; i < n; ++i) {
      close_subtrees_before(frame, i, px.tree.nodes[i].parent);
      const bool changed = take_scene_change(px, all_changed, changed_nodes, i, n);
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
    const bool changed = take_scene_change(px, all_changed, changed_nodes, i, n);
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
                    .keys_hold = paint_keys_hold(frame, mark)};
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
// node, kept layer byte, loop, reveal or settling scale.
bool decision_calm(const PaintCx& px, std::span<const NodeTextRange> selection) {
  const PaintKeepInputs& in = px.paint.keep;
  return selection.empty() && in.held_values.empty() && in.held_ids[0].empty() &&
         in.held_ids[1].empty() && in.layers.empty() && px.paint.loops.loops.empty() &&
         px.paint.loops.reveals.empty() && px.paint.scale_settle.empty();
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
                    .keys_hold = frame.walk_decision->keys_hold};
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

// A run carried to other indexes or other paths is left for the check of
// every node, and so is every run when they are out of order. The apply
// settles every run before paint reads them. A first node's parent lies
// in the line the order pass reads of it next.
void keep_note_carried(KeepFrame& frame, std::uint64_t commit, std::span<const RetainedNode> nodes,
                       std::span<const ReuseRecord> carried,
                       std::optional<std::span<const std::uint32_t>> laid_texts) {
  CarriedRuns& noted = frame.carried;
  noted.commit = commit;
  noted.nodes = nodes.size();
  if (laid_texts) {
    if (!noted.laid_texts) noted.laid_texts.emplace();
    noted.laid_texts->assign(laid_texts->begin(), laid_texts->end());
  } else {
    noted.laid_texts.reset();
  }
  // Written through a pointer of its own, which no store of the loop
  // could have moved, into room for every run.
  noted.runs.resize(carried.size());
  RootedRun* const first = noted.runs.data();
  RootedRun* out = first;
  std::uint64_t at = 0;
  for (const ReuseRecord& run : carried) {
    if (run.count == 0 || run.new_start != run.old_start || run.path_unchanged == 0) continue;
    if (run.new_start < at || run.new_start > nodes.size() ||
        run.count > nodes.size() - run.new_start) {
      noted.runs.clear();
      return;
    }
    const auto start = static_cast<std::uint32_t>(run.new_start);
    at = run.new_start + run.count;
    *out++ = {.nodes = {start, static_cast<std::uint32_t>(at)},
              .root_offset = parent_offset(nodes[start], start)};
  }
  noted.runs.resize(static_cast<std::size_t>(out - first));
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
