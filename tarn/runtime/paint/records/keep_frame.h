#pragma once

// What paint keep carries from one pass to the next, beside each node's entry.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/el/byte_range.h"
#include "tarn/runtime/paint/records/keep_entry.h"
#include "tarn/runtime/paint/records/node_rows.h"
#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

struct GrowthPaint;

// Why nodes were painted again, for the keep log.
struct KeepCounters {
  std::uint64_t unfit = 0;
  std::uint64_t fresh = 0;
  std::uint64_t moved = 0;
  std::uint64_t rebuilt = 0;
  std::uint64_t rows = 0;
  std::uint64_t same = 0;
};

// What paint keep carries from one pass to the next.
struct KeepState {
  bool last_on = false;
  std::uint64_t frame_key = 0;
  bool reuse_allowed = false;
  bool recording = false;
  // Set to drop every reuse for one frame.
  bool forget = false;
  std::uint64_t kept_nodes = 0;
  // Set when the pass took the last decision as it was.
  bool decision_taken = false;
  KeepCounters counters;
  // Tests plant a keep fault with it, one invalidation skipped: a changed
  // frame key no longer stops the copies.
  bool ignore_frame_key = false;
};

inline constexpr std::uint32_t kNoKeepEntry = ~std::uint32_t{0};

// One node's rows of the per-node tables as last pass left them.
struct KeepRows {
  PaintRecord record;
  Vec4 painted_bounds;
  float paint_scale = 1.0f;
  std::uint8_t in_view = 0;
  KeepEntry entry;
};

// What a keep decision reads beyond the nodes' records and the last pass's
// entries: the nodes hold what they held while the tree summary's stamp
// holds; `calm` says that no node is selected, held, looping, revealing or
// settling its scale and that no layer bytes are kept, and `quiet` adds
// that no node is changed in the scene and that the tree's id table
// matches its nodes.
struct KeepDecisionMark {
  std::uint64_t summary_stamp = 0;
  std::size_t nodes = 0;
  std::uint64_t frame_key = 0;
  std::uint64_t inputs_stamp = 0;
  bool calm = false;
  bool quiet = false;

  friend bool operator==(const KeepDecisionMark&, const KeepDecisionMark&) = default;
};

// A run of nodes a commit carried over whole, with its first node's index
// minus its parent's as the apply left the tree.
struct RootedRun {
  KeepRange nodes;
  std::int32_t root_offset = 0;
};

// The runs of nodes the latest commit carried over whole from the tree
// before it, each at its old indexes under its old paths: its nodes hold
// the ids, revisions and extras they held, and each node after a run's
// first keeps its parent. In index order inside the tree of `nodes` nodes
// the apply left, none empty; none when the commit's runs were not so.
struct CarriedRuns {
  std::uint64_t commit = 0;
  std::size_t nodes = 0;
  std::vector<RootedRun> runs;
  // The texts of that tree laid out since the apply before it, ascending,
  // when the commit told them: every other text holds the layout, cut and
  // text generation it held as that apply left it.
  std::optional<std::vector<std::uint32_t>> laid_texts;
};

// What the check of a node against its last entry reads of the node
// itself.
struct NodeCheckKey {
  std::uint64_t node_id = 0;
  std::uint32_t revision = 0;
  std::int32_t parent_offset = 0;  // node index minus parent index, 0 for a root

  friend bool operator==(const NodeCheckKey&, const NodeCheckKey&) = default;
};

// The check keys of every node of the tree the latest commit applied, by
// node index, noted by the order pass over the nodes, which reads the lines
// they lie in: the check of every node then reads this dense table rather
// than two lines of each node.
struct NotedCheckKeys {
  std::uint64_t commit = 0;
  NodeRows<NodeCheckKey> keys;
};

// What of a text's layout its keep answers read: which measured text it
// holds, and what a single layout is known by. While a text holds the
// same, the row hash and fit a decision found for it stand.
struct TextLayoutKey {
  enum class Measured : std::uint8_t { None, Layout, Paragraphs };
  Measured measured = Measured::None;
  std::optional<ByteRange> cut;
  std::uintptr_t layout = 0;
  std::uint64_t generation = 0;

  friend bool operator==(const TextLayoutKey&, const TextLayoutKey&) = default;
};

// Siblings a pass copied without a visit in one append, as their first
// node and their last.
struct UnvisitedRun {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// What a decision that checked the nodes against their last entries
// leaves the next one, once its pass kept rows in place: the walk writes
// each entry it writes from the decision's tables and the node it visits,
// and leaves every other where it was, so every node that then matched
// its entry and was not decided again still does.
struct CheckedDecision {
  std::uint64_t commit = 0;
  // The nodes decided again, in index order.
  std::vector<std::uint32_t> redecided;
  // The texts that matched their entries, left to ask of their layout.
  std::vector<std::uint32_t> texts;
  // Beside each of those texts, the layout the decision found it holding.
  std::vector<TextLayoutKey> text_layouts;
  // The runs the commit of the decision's tree carried, when they were
  // noted of that tree: the entry of each run's first node not decided
  // again holds the parent offset noted beside the run.
  CarriedRuns carried;
  // Set when the commit carried those runs from the tree the decision
  // before this one checked.
  bool carried_from_last = false;
  // The runs of more than one sibling the pass of the last decision
  // copied without a visit, and those the decision's own pass copies so,
  // each in index order.
  std::vector<UnvisitedRun> last_unvisited;
  std::vector<UnvisitedRun> unvisited;
};

// The builder's keep values and layer bytes, as the decision of every
// node reads them. Read through the inputs, each table's start and size
// would be loaded again at every node: the decision's byte tables it
// writes might, as far as the compiler knows, have moved them.
struct KeepKeyTables {
  std::array<std::span<const float>, 3> values;
  std::span<const std::uint8_t> layers;
};

// A decision the walk makes node by node: the builder's tables, which no
// step of the walk takes again, and whether the keys the decision's table
// holds are still the nodes' own.
struct WalkDecision {
  KeepKeyTables keys;
  bool keys_hold = false;
  // Every node's key is the defaults' and no node is marked.
  bool keys_at_defaults = false;
};

// The keep tables of a pass, by node index; the runtime keeps them from
// one pass to the next.
struct KeepFrame {
  std::vector<std::uint32_t> previous;  // last frame's entry, kNoKeepEntry for none
  std::vector<std::uint8_t> keep;
  std::vector<std::uint32_t> subtree_end;
  // While the walk follows a paint order, 1 at each node whose subtree it
  // does not draw as its index range (`find_scattered_subtrees`); empty
  // otherwise. The last pass's, by its node indices, beside.
  std::vector<std::uint8_t> scattered;
  std::vector<std::uint8_t> last_scattered;
  std::vector<std::uint32_t> open;  // nodes whose subtree has not closed
  // Nodes the motion scene reports changed since the last pass, in index
  // order, unless it reports every node; empty when it reports none.
  bool scene_changed_all = true;
  std::vector<std::uint32_t> scene_changed_nodes;
  // 1 at each of those nodes and 0 at every other, or empty: a pass
  // clears only the marks the last one set, so that the table is filled
  // once rather than once a pass.
  std::vector<std::uint8_t> scene_changed;
  // The atlas generation the frame key was taken at; a page recycled since
  // would leave copied glyph records on another glyph's texels.
  std::uint64_t atlas_generation = 0;
  // Set when the whole tree was kept and last pass's lists taken as they
  // were: what that pass stored of them holds for this one.
  bool took_whole = false;
  // What the last decision made node by node read; none after a pass
  // that made none.
  std::optional<KeepDecisionMark> decided;
  // Set while the pass takes the last decision as it was: each node's row
  // hashes are those of its last entry.
  bool hashes_from_last = false;
  // Set while the pass's decision is the walk's: each node is decided as
  // the walk notes its entry.
  std::optional<WalkDecision> walk_decision;
  // The decision's row and scene hashes by node, which each visited
  // node's entry starts from. The decision writes these tables and
  // `own_fit` whole, and `paint_keys` whole when their keys do not hold.
  NodeRows<std::uint64_t> row_hashes;
  NodeRows<std::uint64_t> scene_hashes;
  // The builder's key of each node index as the last decision read it,
  // which holds while the keep values do and both that decision and this
  // one are calm.
  NodeRows<std::uint64_t> paint_keys;
  // By node, 1 where the decision found the node keepable and nothing of
  // this pass painting it apart, which each visited node's entry takes:
  // nothing that reads changes between the decision and the visit.
  NodeRows<std::uint8_t> own_fit;
  // Set when every node sits at its last index and the root is painted:
  // this pass's per-node tables start as last pass's, so a kept subtree's
  // rows are where they were, and a visited node's last rows are read
  // from `visited` before the visit writes its own.
  bool rows_in_place = false;
  KeepRows visited;
  // While rows stay in place: each visited node, with the length of the
  // drawn list as its visit began.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> visited_nodes;
  CarriedRuns carried;
  NotedCheckKeys check_keys;
  // Set after a decision that checked the nodes, while rows stay in place.
  std::optional<CheckedDecision> checked;
};

// What the paint builder marks per node while it lays out a frame's paint,
// for the tests that let it reuse a node's output of the last frame.
struct PaintKeepInputs {
  // Value 1 is reset to 0 every frame, values 2 and 3 to -1; a value 3
  // still negative means the builder did not mark the node.
  std::vector<float> values[3];
  // Empty while the runtime keeps no layer bytes.
  std::vector<std::uint8_t> layers;
  // Nodes by id whose output is redrawn whatever the keys say: an entry
  // with a value in the first table, any entry in the other two.
  std::unordered_map<std::uint64_t, std::optional<std::uint32_t>, base::FxIdHash> held_values;
  std::unordered_set<std::uint64_t, base::FxIdHash> held_ids[2];
  // Moves on whenever a pass's values differ from the last pass's.
  std::uint64_t values_stamp = 0;
  // Set while the values held are the growth tables' defaults alone, as
  // the last take found them.
  bool at_defaults = false;

  // Takes a pass's values, the growth tables' rows, bit for bit; the stamp
  // moves on when they differ from those held.
  void take(const GrowthPaint& growth);
};

}  // namespace tarn
