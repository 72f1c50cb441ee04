#pragma once

// The runtime's side tables keyed by node id.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

namespace tarn {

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

}  // namespace tarn
