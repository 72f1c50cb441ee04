#pragma once

// Small loops of virtual lists, keyed rows and bottom-follow scrolling.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarn {

struct RetainedNode;

// Each text with the text joined to `suffix` by "/".
[[nodiscard]] std::vector<std::pair<std::string, std::string>> row_paths(
    std::span<const std::string> texts, std::string_view suffix);

// One link of an index chain.
struct ChainEntry {
  bool has_next = false;
  std::size_t next = 0;
};

// Adds `start` and the indices the chain leads on to; a link that leaves
// the entries or returns to an index already added ends it.
void chain_indices(std::span<const ChainEntry> entries, std::optional<std::size_t> start,
                   std::unordered_set<std::size_t>& indices);

// The position, counted from `start`, of every id of `ids` that `table`
// holds.
template <class Table>
[[nodiscard]] std::unordered_map<std::uint64_t, std::size_t> list_positions(
    std::span<const std::uint64_t> ids, const Table& table, std::size_t start) {
  std::unordered_map<std::uint64_t, std::size_t> positions;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (table.contains(ids[i])) positions[ids[i]] = start + i;
  }
  return positions;
}

// The best keyed ancestor so far: its path length and node index.
struct KeyedAncestor {
  std::size_t length = 0;
  std::optional<std::size_t> node;

  friend bool operator==(const KeyedAncestor&, const KeyedAncestor&) = default;
};

// Among the nodes keyed `key` whose path followed by "/" begins
// `target_path`, the one with the longest path, the later on a tie; `best`
// when none is longer.
[[nodiscard]] KeyedAncestor nearest_keyed_ancestor(std::span<const RetainedNode> nodes,
                                                   std::string_view key,
                                                   std::string_view target_path,
                                                   KeyedAncestor best);

}  // namespace tarn
