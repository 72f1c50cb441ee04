#pragma once

// Upkeep of the runtime's node side tables and the small lists its steps
// derive from the retained tree.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fx_hash.h"

namespace tarn {

class El;
class IdCursor;
struct Instance;
struct RetainedNode;

// A hash map from node id to a record of the side tables.
template <class T>
using NodeTable = std::unordered_map<std::uint64_t, T, base::NodeIdHash>;

// Removes in place every entry whose id the reference does not keep; an
// empty reference empties the table. The table keeps its buckets.
template <class T, class Keeps>
void drop_absent_node_entries(NodeTable<T>& table, Keeps&& keeps) {
  std::erase_if(table, [&](const auto& entry) { return !keeps(entry.first); });
}

// The entries of the ids in order, stopping at the first missing id, which
// sets `missing`.
template <class T>
std::vector<const T*> entries_for_ids(const NodeTable<T>& table, std::span<const std::uint64_t> ids,
                                      bool& missing) {
  std::vector<const T*> out;
  out.reserve(ids.size());
  for (std::uint64_t id : ids) {
    const auto found = table.find(id);
    if (found == table.end()) {
      missing = true;
      break;
    }
    out.push_back(&found->second);
  }
  return out;
}

// The node and all its ancestors up to the root; empty without a start.
[[nodiscard]] std::unordered_set<std::uint32_t> ancestor_set(std::span<const RetainedNode> nodes,
                                                             std::optional<std::uint32_t> start);

// Whether any key occurs twice among the present keys of both lists.
[[nodiscard]] bool keys_repeat(std::span<const std::optional<std::string>> first,
                               std::span<const std::optional<std::string>> second);

// Keyed nodes of the range with a count c, whose largest keyed descendant
// count s stays below 90 % of it (c × 0.9 > s).
[[nodiscard]] std::vector<std::uint32_t> hot_candidates(std::span<const RetainedNode> nodes,
                                                        std::uint32_t begin, std::uint32_t end,
                                                        std::span<const std::uint64_t> counts,
                                                        std::span<const std::uint64_t> largest);

// The ids whose matching flag byte is 1.
[[nodiscard]] std::vector<std::uint32_t> flagged_ids(std::span<const std::uint32_t> ids,
                                                     std::span<const std::uint8_t> flags);

// One byte per drawing record, from its kind float: 0 for either zero,
// n for exactly n.0 with n from 1 to 13, 14 for anything else (fractions,
// larger values, negatives, NaN).
[[nodiscard]] std::vector<std::uint8_t> classify_record_values(std::span<const Instance> records);

// Whether node `a` comes before node `b` by their distances from the
// bottom, in the IEEE total order: -0.0 before +0.0 and NaN in its place,
// so that sorting never fails.
[[nodiscard]] bool order_by_bottom(std::span<const double> bottom_distances, std::uint32_t a,
                                   std::uint32_t b);

// For each node of a run, where the previous list holds the same id.
[[nodiscard]] std::vector<std::optional<std::size_t>> collect_node_tracks(
    std::span<const RetainedNode> run, std::span<const RetainedNode> previous, IdCursor& cursor);

// The key hash of each keyed child, the memo slot's children first, into
// `out` (which is not cleared).
void key_hashes_of_children(const El& element, std::vector<std::uint64_t>& out);

}  // namespace tarn
