#include "tarn/runtime/commit/memo_reuse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn/el/record_equality.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/commit/placeholder.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Bits 0, 4, 8 and 10 of the flag word may differ: bit 0 rises from the
// children, bit 10 is the no-reuse bit tested before any comparison.
constexpr std::uint16_t kComparedFlags = 0xfaee;

bool strict_slot_matches(const El& element, const MemoRecord& record) {
  return element.children_list.empty() && element.memo &&
         (*element.memo)->memo_id == record.memo_id;
}

}  // namespace

bool memo_reuse_compare(const El& element, const MemoRecord& record, bool strict) {
  const El& snapshot = record.snapshot;
  if (strict && !strict_slot_matches(element, record)) return false;
  if (((element.flags ^ snapshot.flags) & kComparedFlags) != 0) return false;
  if (element.role_byte != snapshot.role_byte) return false;
  if (!packed_style_eq(element.style, snapshot.style)) return false;
  if (element.corner_radius != snapshot.corner_radius || element.aux_factor != snapshot.aux_factor)
    return false;
  return side_records_equal(element, snapshot, RecordMatch::Identity);
}

namespace {

using commit::FlattenCx;
using commit::MemoEntry;

// The store's slot tables as spans under one bound, so that the test of
// each slot reads their starts and sizes once a run rather than once a
// node. A slot's key is the one the store's table gives that slot, so an
// id in its slot answers the lookup of the id; 0 is never an id.
class SlotTables {
 public:
  explicit SlotTables(const LayoutStore& store)
      : nodes_(store.nodes),
        claims_(store.claims()),
        keys_(store.slot_keys()),
        size_(std::min({nodes_.size(), claims_.size(), keys_.size()})),
        clean_(store.dirty_only_claimed()) {}

  // Whether `slot` inside the store holds `id`, not yet claimed by this
  // commit and not dirty. `id` is an id, not kNoKey, which an empty slot's
  // key is. While only claimed slots can be dirty, an unclaimed one's node
  // is not read.
  [[nodiscard]] bool free(std::uint32_t slot, std::uint64_t id) const {
    if (slot >= size_ || keys_[slot] != id) return false;
    return !claims_.claimed(slot) && (clean_ || !nodes_[slot].dirty());
  }
  // Whether each of `slots` is free for the ids from `first_id` on, one by
  // one; the loop asks the dirty marks only where the store may hold one
  // on an unclaimed slot.
  [[nodiscard]] bool all_free(std::span<const std::uint32_t> slots, std::uint64_t first_id) const {
    return clean_ ? all_free_as<true>(slots, first_id) : all_free_as<false>(slots, first_id);
  }

 private:
  template <bool kClean>
  [[nodiscard]] bool all_free_as(std::span<const std::uint32_t> slots,
                                 std::uint64_t first_id) const {
    std::uint64_t id = first_id;
    for (const std::uint32_t slot : slots) {
      if (slot >= size_ || keys_[slot] != id++ || claims_.claimed(slot)) return false;
      if (!kClean && nodes_[slot].dirty()) return false;
    }
    return true;
  }

  std::span<const LayoutNode> nodes_;
  LayoutStore::SlotClaims claims_;
  std::span<const std::uint64_t> keys_;
  std::size_t size_;
  bool clean_;
};

// Whether the parent index of a run's `i`-th node, the run starting at
// `start`, lies inside the run and before the node. Unsigned: a parent
// before the run wraps past every index.
[[gnu::always_inline]] inline bool parent_in_run(std::uint64_t parent, std::uint64_t start,
                                                 std::size_t i) {
  return parent - start < i;
}

// Hangs the run's first node under the current parent and the others under
// their moved parents; the first node takes the element's stale-row bit.
// Inlined: it runs once a carried node, and its call cost about as much as
// its body.
[[gnu::always_inline]] inline void fix_carried(RetainedNode& n, std::size_t i,
                                               std::uint64_t old_start, std::size_t new_start,
                                               std::optional<std::uint32_t> parent,
                                               const El& element, std::size_t child_index) {
  if (i == 0) {
    n.parent = parent;
    n.child_index = static_cast<std::uint32_t>(child_index);
  } else if (n.parent) {
    if (!parent_in_run(*n.parent, old_start, i)) base::fatal("memo run: a parent outside the run");
    n.parent = static_cast<std::uint32_t>(new_start + (*n.parent - old_start));
  }
  n.flag_4 = i == 0 && (element.flags & El::kStaleRow) != 0 ? 1 : 0;
}

// The entry's run, when it lies inside the previous list, still starts at
// the node it was recorded with and holds no record of a run that stayed.
// Where it ends is the caller's to check (`ends_as_recorded`).
std::optional<std::span<RetainedNode>> recorded_run(const MemoEntry& entry, const FlattenCx& cx) {
  const ReuseRange& r = entry.range;
  const std::size_t limit = std::min(cx.old_nodes.size(), cx.old_limit);
  if (r.count == 0 || r.first > limit || r.count > limit - r.first) return std::nullopt;
  std::span<RetainedNode> run = cx.old_nodes.subspan(r.first, r.count);
  const RetainedNode& first = run.front();
  if (first.taken != 0 || first.path.empty() || first.node_id != r.first_id) return std::nullopt;
  if (cx.stayed.overlaps(r.first, r.count)) return std::nullopt;
  return run;
}

// A run that may be carried over, the memo entry that recorded it, and
// what a held stay vouches for of its later records, only where the run
// would stay; whether its slots are tested as the stay keeps them
// (`keys_vouched`).
struct ReusableRun {
  std::span<RetainedNode> nodes;
  const MemoEntry* entry = nullptr;
  bool same_path = false;
  std::optional<commit::LaterRecords> later;
  bool slots_tested_at_keep = false;
};

// Whether the run would stay where it stands: carried under its own path
// to its own index, in a pass that lets runs stay.
bool would_stay(std::uint64_t old_start, bool same_path, const std::vector<RetainedNode>& list,
                const FlattenCx& cx) {
  return same_path && cx.reuse_enabled && cx.runs_may_stay &&
         commit::list_end(list, cx) == old_start;
}

// What a held stay vouches for of the later records of a run that would
// stay: their slots and ids are the stay's, as the hold stands only while
// nothing rewrote the records since, and they are not taken and hold their
// paths, as no take-over or move of this pass reached past `taken_past`.
// Their parent links were checked by the stay, and stand with the records.
std::optional<commit::LaterRecords> vouched_later(const ReuseRange& range, FlattenCx& cx) {
  if (range.count < 2 || range.first < cx.taken_past || cx.kept < range.count) return std::nullopt;
  return cx.stayed.vouched(range.first + 1, range.count - 1);
}

// Whether the run still ends at the node it was recorded with. Where a
// held stay vouches for the later records, their ids are the stay's, the
// second one's and on one by one, so the last one's is known unread.
bool ends_as_recorded(std::span<const RetainedNode> run, const ReuseRange& range,
                      const std::optional<commit::LaterRecords>& later) {
  if (later) return later->first_id + (run.size() - 2) == range.last_id;
  return run.back().node_id == range.last_id;
}

// The checks of `run_slots_free` that read one record alone.
bool record_live(const RetainedNode& n, bool paths_held) {
  return n.taken == 0 && (paths_held || !n.path.empty()) && n.node_id != LayoutStore::kNoKey;
}

// The check of `run_slots_free` for one record.
bool record_free(const RetainedNode& n, const SlotTables& tables, bool paths_held) {
  return record_live(n, paths_held) && tables.free(n.layout_index, n.node_id);
}

// The run checks of `run_slots_free` for a run whose later records a held
// stay vouches for: the first record's, then the later slots', which read
// the store's tables alone.
bool vouched_run_free(const RetainedNode& first, const commit::LaterRecords& later,
                      const LayoutStore& store, bool paths_held) {
  const SlotTables tables(store);
  return record_free(first, tables, paths_held) &&
         tables.all_free(later.slots.subspan(1), later.first_id);
}

// Whether each slot of a run whose later records a held stay vouches for
// still holds its record's id, unread. The held stay found each slot it
// kept to hold its record's id, by reading the key or as this very test
// vouched, and the store tells whether any key was written since
// (`keys_stand`): while none was, and the first record still holds the id
// and slot the stay found, the keys stand; what is left of the slot
// checks, the claims and dirty marks, the stay's keep tests as it claims
// (`LayoutStore::keep_free_run`).
bool keys_vouched(const RetainedNode& first, const commit::LaterRecords& later,
                  const LayoutStore& store) {
  return store.keys_stand(later.children) && first.node_id == later.head_id &&
         first.layout_index == later.children.first_slot;
}

std::optional<ReusableRun> reusable_run(const El& element, const commit::MemoInputs& inputs,
                                        std::string_view parent_path, std::size_t child_index,
                                        const LayoutStore& store,
                                        const std::vector<RetainedNode>& list, FlattenCx& cx) {
  if ((element.flags & El::kMemoAtChildren) != 0 || !element.memo) return std::nullopt;
  const MemoRecord& record = **element.memo;
  if (record.valid == 0 || cx.memo_map.entries.empty()) return std::nullopt;
  const MemoEntry* found = cx.memo_map.entries.find(record.memo_id, cx.memo_next);
  if (found == nullptr) return std::nullopt;
  const MemoEntry& entry = *found;
  const std::optional<std::span<RetainedNode>> run = recorded_run(entry, cx);
  if (!run || entry.inputs != inputs || !entry.aspects_current) return std::nullopt;
  // The strict comparison, whose slot test is the children's alone: the
  // record is the element's own slot.
  if (!element.children_list.empty() || !memo_reuse_compare(element, record, false))
    return std::nullopt;
  // A record gives its path away only when it is taken over; those of a
  // committed list, and of one a thrown-away pass gave back, all hold one.
  const bool paths_held = entry.range.first >= cx.taken_past;
  const bool same_path =
      old_path_continues(run->front().path, parent_path, element.key_text, child_index);
  // A record's path ends with its key escaped, or with a positional
  // segment where it has none: the flatten spells the two together, a
  // take-over hands a path only to a record of the same key, and a carry
  // to new paths spells the first record's from the key it checked here.
  // An escaped key never starts with '#', as a positional segment does,
  // and two keys never share a segment, so a path that continues under
  // the element's key or place tells that the record's key is the
  // element's, unread.
  if (!same_path && element.key_text != run->front().key) return std::nullopt;
  const std::optional<commit::LaterRecords> later =
      would_stay(entry.range.first, same_path, list, cx) ? vouched_later(entry.range, cx)
                                                         : std::nullopt;
  if (!ends_as_recorded(*run, entry.range, later)) return std::nullopt;
  const bool tested_at_keep = later && keys_vouched(run->front(), *later, store);
  const bool free = tested_at_keep ? record_live(run->front(), paths_held)
                    : later        ? vouched_run_free(run->front(), *later, store, paths_held)
                                   : run_slots_free(*run, store, paths_held);
  if (!free) return std::nullopt;
  return ReusableRun{*run, &entry, same_path, later, tested_at_keep};
}

// The run's first record hangs under the current parent and takes the
// element's stale-row bit.
void hang_first(RetainedNode& first, std::optional<std::uint32_t> parent, const El& element,
                std::size_t child_index) {
  first.parent = parent;
  first.child_index = static_cast<std::uint32_t>(child_index);
  first.flag_4 = (element.flags & El::kStaleRow) != 0 ? 1 : 0;
}

// A run that stays keeps its parents' indexes, so of the fix-up only its
// first node's link changes; every node is checked to hang inside the run
// all the same. The run's placeholders are the spare list's nodes at its
// indexes, last frame's placeholders where it stayed then too, and the
// list grows once for those past them; the slots are gathered in the same
// pass. The first node's placeholder is filled each time, as its parent
// link and boxes follow the parent; those after it that the spare list
// holds as a fill would leave them (`PlaceholderHold`) are not written
// again, so that a run staying frame after frame reads its records alone.
// Nor are those nodes' stale-row marks: the stay that filled their
// placeholders cleared them, and only a relayout or a remount of rows
// sets one again, which drops the hold.
// The run's records are not marked taken: the pass's stayed runs tell the
// take-over tests of them.
void stay_in_place(std::span<RetainedNode> run, std::span<std::uint32_t> slots,
                   std::optional<std::uint32_t> parent, const El& element, std::size_t child_index,
                   LayoutStore& store, std::vector<RetainedNode>& list, FlattenCx& cx) {
  const std::size_t start = commit::list_end(list, cx);
  const bool held = cx.kept >= run.size() && cx.stayed.covers(start + 1, run.size() - 1);
  const std::span<RetainedNode> placeholders = commit::append_placeholders(list, run.size(), cx);
  // Whether the later records' ids follow the second one's.
  bool ids_follow = true;
  for (std::size_t i = 0; i < run.size(); ++i) {
    RetainedNode& node = run[i];
    slots[i] = node.layout_index;
    if (i == 0 || !held) {
      commit::fill_placeholder(placeholders[i], node);
      node.flag_4 = 0;
    }
    if (i > 0 && node.parent && !parent_in_run(*node.parent, start, i))
      base::fatal("memo run: a parent outside the run");
    ids_follow = ids_follow && (i < 2 || node.node_id == run[1].node_id + (i - 1));
  }
  const KeptChildren children =
      store.keep_run(slots, static_cast<std::uint32_t>(start), LayoutStore::KeptBoxes::Held);
  cx.stayed.add(start, run.size(),
                ids_follow && run.size() > 1 ? std::optional(commit::LaterRecords{
                                                   slots, run[0].node_id, run[1].node_id, children})
                                             : std::nullopt);
  hang_first(run.front(), parent, element, child_index);
}

// A run whose later records a held stay vouches for stays without reading
// them: their placeholders hold, and their slots are the stay's, kept with
// where the stay's keep put their children. Where the keep is to test the
// slots (`ReusableRun::slots_tested_at_keep`) and finds one taken, nothing
// is changed and the run does not stay.
bool stay_vouched(std::span<RetainedNode> run, const commit::LaterRecords& later,
                  bool tested_at_keep, std::optional<std::uint32_t> parent, const El& element,
                  std::size_t child_index, LayoutStore& store, std::vector<RetainedNode>& list,
                  FlattenCx& cx) {
  const std::size_t start = commit::list_end(list, cx);
  later.slots.front() = run.front().layout_index;
  const auto owner = static_cast<std::uint32_t>(start);
  const std::optional<KeptChildren> children =
      tested_at_keep
          ? store.keep_free_run(later.slots, owner, later.children)
          : store.keep_run(later.slots, owner, LayoutStore::KeptBoxes::Held, later.children);
  if (!children) return false;
  const std::span<RetainedNode> placeholders = commit::append_placeholders(list, run.size(), cx);
  commit::fill_placeholder(placeholders.front(), run.front());
  cx.stayed.add_again(
      start, run.size(),
      commit::LaterRecords{later.slots, run.front().node_id, later.first_id, *children});
  hang_first(run.front(), parent, element, child_index);
  return true;
}

// The run under its own paths: moved while the pass may consume the
// previous list, else copied; each node keeps its layout slot. A run that
// lands at its own index, in a pass that lets runs stay, stays where it
// stands: the new list holds its placeholders until the pass settles it
// (`settle_stayed_runs`), and meanwhile no later element of the pass
// takes its records over, as none would take a placeholder. A run moved
// out gives its records' paths away. None, with nothing changed, where the
// stay's keep found a slot taken.
std::optional<RunCarry> carry_in_place(const ReusableRun& reusable, std::uint64_t old_start,
                                       std::optional<std::uint32_t> parent, const El& element,
                                       std::size_t child_index, LayoutStore& store,
                                       std::vector<RetainedNode>& list, FlattenCx& cx) {
  const std::span<RetainedNode> run = reusable.nodes;
  const std::size_t n0 = commit::list_end(list, cx);
  // Grown only past the longest run so far: the gather is then one store
  // a node.
  if (cx.carried_slots.size() < run.size()) cx.carried_slots.resize(run.size());
  const std::span<std::uint32_t> slots = std::span(cx.carried_slots).first(run.size());
  if (cx.reuse_enabled && cx.runs_may_stay && n0 == old_start) {
    if (reusable.later) {
      if (!stay_vouched(run, *reusable.later, reusable.slots_tested_at_keep, parent, element,
                        child_index, store, list, cx))
        return std::nullopt;
    } else {
      stay_in_place(run, slots, parent, element, child_index, store, list, cx);
    }
    return RunCarry::Stayed;
  }
  for (std::size_t i = 0; i < run.size(); ++i)
    slots[i] = run[i].layout_index;
  store.keep_run(slots, static_cast<std::uint32_t>(n0), LayoutStore::KeptBoxes::Held);
  commit::drop_kept(list, cx);
  for (std::size_t i = 0; i < run.size(); ++i) {
    RetainedNode& node = cx.reuse_enabled ? commit::move_leaving_placeholder(run[i], list)
                                          : list.emplace_back(run[i]);
    fix_carried(node, i, old_start, n0, parent, element, child_index);
  }
  if (!cx.reuse_enabled) return RunCarry::Copied;
  cx.taken_past = std::max<std::size_t>(cx.taken_past, old_start + run.size());
  return RunCarry::Moved;
}

// The new paths of a run whose element moved: the first node's own, then
// each later node's old path with the first node's old path replaced.
std::vector<std::string> moved_paths(std::span<const RetainedNode> run,
                                     std::string_view parent_path, const El& element,
                                     std::size_t child_index) {
  std::vector<std::string> paths;
  paths.reserve(run.size());
  paths.push_back(commit::concat_path(parent_path, element.key_text, child_index));
  const std::string_view old_first = run.front().path;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const std::string_view old = run[i].path;
    if (old.size() < old_first.size()) base::fatal("memo run: a path shorter than its root's");
    paths.push_back(paths.front() + std::string(old.substr(old_first.size())));
  }
  return paths;
}

// The run copied under new paths: each takes the id its path already had
// or a new one. Abandoned, with nothing appended, when one of those ids is
// already laid out by this commit.
bool carry_to_new_paths(std::span<const RetainedNode> run, std::uint64_t old_start,
                        std::optional<std::uint32_t> parent, std::string_view parent_path,
                        const El& element, std::size_t child_index, LayoutStore& store,
                        std::vector<RetainedNode>& list, FlattenCx& cx) {
  std::vector<std::string> paths = moved_paths(run, parent_path, element, child_index);
  for (const std::string& p : paths) {
    const std::optional<std::uint64_t> known = cx.ids.id_by_path.find(p);
    if (known && layout_slot_claimed(store, *known)) return false;
  }
  commit::drop_kept(list, cx);
  const std::size_t n0 = list.size();
  std::vector<RekeyEntry> rekey;
  rekey.reserve(run.size());
  std::vector<NodePath> held;
  held.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    PathIdTable::Placed placed = cx.ids.id_by_path.try_emplace(paths[i], cx.ids.next_id);
    if (placed.fresh) ++cx.ids.next_id;
    rekey.push_back({run[i].node_id, placed.id, run[i].layout_index});
    held.push_back(std::move(placed.path));
  }
  store.rekey_run(rekey, static_cast<std::uint32_t>(n0));
  for (std::size_t i = 0; i < run.size(); ++i) {
    RetainedNode node(run[i]);
    node.path = std::move(held[i]);
    node.node_id = rekey[i].new_key;
    fix_carried(node, i, old_start, n0, parent, element, child_index);
    list.push_back(std::move(node));
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> memo_reuse_element(
    const El& element, std::optional<std::uint32_t> parent, std::string_view parent_path,
    std::size_t child_index, const commit::MemoInputs& inputs, LayoutStore& store,
    std::vector<RetainedNode>& list, FlattenCx& cx) {
  const std::optional<ReusableRun> reusable =
      reusable_run(element, inputs, parent_path, child_index, store, list, cx);
  if (!reusable) return std::nullopt;
  const std::span<RetainedNode> run = reusable->nodes;
  const auto old_start = static_cast<std::uint64_t>(run.data() - cx.old_nodes.data());
  const std::size_t n0 = commit::list_end(list, cx);
  const bool same_path = reusable->same_path;
  RunCarry carry = RunCarry::Copied;
  if (same_path) {
    const std::optional<RunCarry> carried =
        carry_in_place(*reusable, old_start, parent, element, child_index, store, list, cx);
    if (!carried) return std::nullopt;
    carry = *carried;
    cx.cursor = old_start + run.size();
  } else if (!carry_to_new_paths(run, old_start, parent, parent_path, element, child_index, store,
                                 list, cx)) {
    return std::nullopt;
  }
  // The entry's shape holds for the run's records wherever they went; its
  // word on the ids only while they kept their paths, and so their ids.
  const commit::RunShape* shape = reusable->entry->shape ? &*reusable->entry->shape : nullptr;
  // Carried only while its entry found no aspect hint in it, under the
  // entry's inputs, from its first id to its last.
  cx.memo_runs.push_back({.memo_id = (*element.memo)->memo_id,
                          .first = n0,
                          .count = run.size(),
                          .inputs = inputs,
                          .aspects_current = true,
                          .entry_stands = same_path && shape != nullptr});
  if (shape != nullptr) cx.shaped_runs.push_back({n0, run.size(), shape});
  cx.moved_runs.push_back({.new_start = n0,
                           .old_start = old_start,
                           .count = run.size(),
                           .path_unchanged = same_path ? std::uint8_t{1} : std::uint8_t{0},
                           .carry = carry,
                           .ids_follow = same_path && shape != nullptr && shape->ids_follow});
  return list[n0].layout_index;
}

bool old_path_continues(std::string_view old_path, std::string_view parent_path,
                        const std::optional<std::string>& key, std::size_t child_index) {
  std::string_view rest = old_path;
  if (!parent_path.empty()) {
    if (rest.size() <= parent_path.size() || !rest.starts_with(parent_path) ||
        rest[parent_path.size()] != '/')
      return false;
    rest.remove_prefix(parent_path.size() + 1);
  }
  if (key) return is_escaped_key(rest, *key);
  if (!rest.starts_with('#')) return false;
  rest.remove_prefix(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return ec == std::errc{} && end == rest.data() + rest.size() && value == child_index;
}

bool run_slots_free(std::span<const RetainedNode> run, const LayoutStore& store, bool paths_held) {
  const SlotTables tables(store);
  return std::all_of(run.begin(), run.end(),
                     [&](const RetainedNode& n) { return record_free(n, tables, paths_held); });
}

// The element model carries no image whose pixel size could be read again,
// so a node laid out to an aspect hint never counts as current: its run is
// flattened again and takes the hint from the element.
bool run_aspects_current(std::span<const RetainedNode> run) {
  return std::none_of(run.begin(), run.end(), [](const RetainedNode& n) {
    return n.semantic_record && (*n.semantic_record)->alternate &&
           (*n.semantic_record)->alternate->aspect_hint > 0.0f;
  });
}

bool layout_slot_claimed(const LayoutStore& store, std::uint64_t id) {
  const std::optional<std::uint32_t> found = store.key_slot(id);
  if (!found) return false;
  const LayoutStore::SlotClaims claims = store.claims();
  return *found >= claims.size() || claims.claimed(*found);
}

void memo_reuse_children(std::span<RetainedNode> old_nodes, std::vector<RetainedNode>& new_nodes,
                         std::span<const ReuseRecord> runs,
                         std::span<const commit::ReusePair> path_pairs) {
  for (const commit::ReusePair& p : path_pairs) {
    if (p.old_index >= old_nodes.size() || p.new_index >= new_nodes.size())
      base::fatal("reuse pair out of range");
    old_nodes[p.old_index].path = std::move(new_nodes[p.new_index].path);
  }
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Moved) continue;
    if (r.old_start > old_nodes.size() || r.count > old_nodes.size() - r.old_start ||
        r.new_start > new_nodes.size() || r.count > new_nodes.size() - r.new_start)
      base::fatal("moved run out of range");
    for (std::uint64_t i = 0; i < r.count; ++i) {
      RetainedNode& placeholder = old_nodes[r.old_start + i];
      RetainedNode& node = new_nodes[r.new_start + i];
      node.parent = placeholder.parent;
      node.laid_rect = placeholder.laid_rect;
      node.local_pos = placeholder.local_pos;
      node.size = placeholder.size;
      node.insets = placeholder.insets;
      std::swap(placeholder, node);
    }
  }
}

namespace {

// The runs that stayed, checked to stand at their own indexes inside both
// lists in the order of their indexes, as the swaps below take them.
std::uint64_t stayed_nodes(std::span<const ReuseRecord> runs, std::size_t shared) {
  std::uint64_t n = 0;
  std::uint64_t end = 0;
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Stayed) continue;
    if (r.new_start != r.old_start || r.new_start < end || r.new_start > shared ||
        r.count > shared - r.new_start)
      base::fatal("stayed run out of range");
    end = r.new_start + r.count;
    n += r.count;
  }
  return n;
}

void swap_range(std::span<RetainedNode> a, std::span<RetainedNode> b, std::size_t start,
                std::size_t end) {
  for (std::size_t i = start; i < end; ++i)
    std::swap(a[i], b[i]);
}

// Moves `from[start, end)` to the end of `into` and drops them from `from`.
void move_tail(std::vector<RetainedNode>& from, std::size_t start,
               std::vector<RetainedNode>& into) {
  into.insert(into.end(),
              std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(start)),
              std::make_move_iterator(from.end()));
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(start), from.end());
}

// Each run that stayed trades places with its placeholders in the new
// list, as if it had been moved.
void move_stayed_runs(std::span<RetainedNode> old_nodes, std::span<RetainedNode> new_nodes,
                      std::span<const ReuseRecord> runs) {
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Stayed) continue;
    for (std::uint64_t i = r.new_start; i < r.new_start + r.count; ++i)
      std::swap(old_nodes[i], new_nodes[i]);
  }
}

// Every record outside the runs that stayed trades places with the one at
// its index, and the longer list's tail goes over; the runs are then the
// new list's where they stand, and the lists trade storage.
void trade_storage(std::vector<RetainedNode>& old_list, std::vector<RetainedNode>& new_list,
                   std::span<const ReuseRecord> runs) {
  const std::size_t shared = std::min(old_list.size(), new_list.size());
  std::size_t done = 0;
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Stayed) continue;
    swap_range(old_list, new_list, done, r.new_start);
    done = r.new_start + r.count;
  }
  swap_range(old_list, new_list, done, shared);
  if (new_list.size() > shared) {
    move_tail(new_list, shared, old_list);
  } else if (old_list.size() > shared) {
    move_tail(old_list, shared, new_list);
  }
  std::swap(old_list, new_list);
}

}  // namespace

bool settle_stayed_runs(std::vector<RetainedNode>& old_list, std::vector<RetainedNode>& new_list,
                        std::span<ReuseRecord> runs) {
  const std::uint64_t stayed = stayed_nodes(runs, std::min(old_list.size(), new_list.size()));
  if (stayed == 0) return false;
  // Each record outside the runs trades places once; each one inside a run
  // would trade places with its placeholder otherwise.
  const bool trade = std::max(old_list.size(), new_list.size()) - stayed <= stayed;
  if (trade) {
    trade_storage(old_list, new_list, runs);
  } else {
    move_stayed_runs(old_list, new_list, runs);
  }
  for (ReuseRecord& r : runs)
    if (r.carry == RunCarry::Stayed) r.carry = RunCarry::Moved;
  return trade;
}

}  // namespace tarn
