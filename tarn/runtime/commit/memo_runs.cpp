#include "tarn/runtime/commit/memo_runs.h"

#include <algorithm>
#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/commit/memo_reuse.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

// The ids of the new list, read only when a moved run changed its paths
// and so its records' ids.
std::vector<std::uint64_t> ids_if_needed(std::span<const RetainedNode> nodes,
                                         std::span<const ReuseRecord> moves) {
  std::vector<std::uint64_t> ids;
  if (std::all_of(moves.begin(), moves.end(),
                  [](const ReuseRecord& m) { return m.path_unchanged != 0; }))
    return ids;
  ids.reserve(nodes.size());
  for (const RetainedNode& n : nodes)
    ids.push_back(n.node_id);
  return ids;
}

bool files(const MemoRun& run, std::span<const RetainedNode> nodes) {
  return run.count != 0 && run.first <= nodes.size() && run.count <= nodes.size() - run.first;
}

// Whether the ids of the range's records follow one another.
bool ids_follow(std::span<const std::uint64_t> ids, const ReuseRange& range) {
  if (range.first > ids.size() || range.count > ids.size() - range.first) return false;
  const std::span<const std::uint64_t> run = ids.subspan(range.first, range.count);
  for (std::size_t k = 1; k < run.size(); ++k)
    if (run[k] != run.front() + k) return false;
  return true;
}

// An entry this commit filed is new or written over whole, so it is not
// followed through the moves: a carried run's entry costs one test of its
// mark rather than a search of the moves. An entry whose ids may have been
// read again has its shape's word on them read again too.
void rebase_entries(MemoMap& map, std::span<const RetainedNode> nodes,
                    std::span<const ReuseRecord> moves) {
  const std::vector<std::uint64_t> ids = ids_if_needed(nodes, moves);
  const MoveLookup lookup(moves);
  map.entries.keep_if([&](MemoEntry& entry) {
    const bool moved = !std::exchange(entry.filed, false);
    if (moved && !reuse_range_move(entry.range, lookup, ids)) return false;
    if (moved && !ids.empty() && entry.shape)
      entry.shape->ids_follow = ids_follow(ids, entry.range);
    return true;
  });
}

// Whether the entry's shape holds for the run filed under it: a run
// carried over holds its entry's records, unless it was carried to new
// paths, which gave it new ids; its first id, as the id of a path, tells.
bool shape_stands(const MemoEntry& entry, const MemoRun& run, std::uint64_t first_id) {
  return entry.shape && run.aspects_current && entry.range.first_id == first_id;
}

// Files a run whose entry stands (`MemoRun::entry_stands`) by where it
// starts alone. The flatten found the run to be the entry's records, from
// its first id to its last, under its inputs and aspects, and kept their
// paths and so their ids; the entry is the last commit's while no run of
// this commit filed it, as only a filing changes an entry and a remap of
// dead records keeps its ids and count. A record's id changes only in a
// flatten or a carry to new paths, and the apply moves records whole and
// appends the leaving ones after the others, so the run's records hold
// those ids at its indexes still.
bool refile_standing(MemoEntry* found, const MemoRun& run) {
  if (!run.entry_stands || found == nullptr || found->filed) return false;
  found->range.first = run.first;
  found->filed = true;
  return true;
}

void file_runs(MemoMap& map, std::span<const RetainedNode> nodes, std::span<const MemoRun> runs) {
  // The runs come in the order the flatten met their memos, as the last
  // commit's did.
  std::size_t next = 0;
  for (const MemoRun& run : runs) {
    if (!files(run, nodes)) continue;
    // A memo filed again, as every run carried over is, keeps its entry:
    // one lookup, and no region made and dropped a run.
    MemoEntry* found = map.entries.find(run.memo_id, next);
    if (refile_standing(found, run)) continue;
    const std::span<const RetainedNode> records = nodes.subspan(run.first, run.count);
    const std::uint64_t first_id = records.front().node_id;
    const std::uint64_t last_id = records.back().node_id;
    const bool aspects_current =
        run.aspects_current ? *run.aspects_current : run_aspects_current(records);
    if (found == nullptr) {
      map.entries.emplace(run.memo_id, MemoEntry{.filed = true,
                                                 .aspects_current = aspects_current,
                                                 .range = ReuseRange{run.first, run.count, first_id,
                                                                     last_id, SharedPath::make()},
                                                 .inputs = run.inputs,
                                                 .shape = run_shape(records)});
      continue;
    }
    MemoEntry& entry = *found;
    if (!shape_stands(entry, run, first_id)) entry.shape = run_shape(records);
    ReuseRange& range = entry.range;
    range.first = run.first;
    range.count = run.count;
    range.first_id = first_id;
    range.last_id = last_id;
    entry.inputs = run.inputs;
    entry.filed = true;
    entry.aspects_current = aspects_current;
  }
}

}  // namespace

void record_memo_runs(MemoMap& map, std::span<const RetainedNode> nodes, std::vector<MemoRun>* runs,
                      std::vector<ReuseRecord>& moved_runs) {
  map.node_count = nodes.size();
  if (runs != nullptr) {
    file_runs(map, nodes, *runs);
    rebase_entries(map, nodes, moved_runs);
    std::swap(map.runs, *runs);
    runs->clear();
  }
  moved_runs.clear();
  std::swap(map.moved_runs, moved_runs);
}

void remap_memo_entries(MemoMap& map, std::span<const std::optional<std::uint64_t>> survivors) {
  const std::size_t counted = std::min<std::size_t>(map.node_count, survivors.size());
  map.node_count = static_cast<std::uint64_t>(
      std::count_if(survivors.begin(), survivors.begin() + static_cast<std::ptrdiff_t>(counted),
                    [](const std::optional<std::uint64_t>& s) { return s.has_value(); }));
  map.entries.keep_if([&](MemoEntry& entry) { return reuse_range_remap(entry.range, survivors); });
}

std::size_t MemoEntries::position(std::uint64_t memo_id) const {
  const std::optional<std::size_t> at = index_.place(memo_id);
  if (!at) base::fatal("memo entries: no entry under the id");
  return *at;
}

const MemoEntry& MemoEntries::at(std::uint64_t memo_id) const {
  return slots_[position(memo_id)].entry;
}

MemoEntry& MemoEntries::at(std::uint64_t memo_id) {
  return slots_[position(memo_id)].entry;
}

void MemoEntries::emplace(std::uint64_t memo_id, MemoEntry entry) {
  if (index_.add(memo_id, slots_.size())) slots_.push_back({memo_id, std::move(entry)});
}

void MemoEntries::remove(std::size_t at) {
  index_.erase(slots_[at].memo_id);
  if (at + 1 != slots_.size()) {
    slots_[at] = std::move(slots_.back());
    index_.move(slots_[at].memo_id, at);
  }
  slots_.pop_back();
}

}  // namespace tarn::commit
