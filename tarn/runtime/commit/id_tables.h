#pragma once

// Thinning the runtime's node-id keyed tables after a commit: an entry
// stays while some source still knows its id.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarn::commit {
namespace detail {

inline std::uint64_t entry_id(std::uint64_t id) {
  return id;
}
template <class V>
std::uint64_t entry_id(const std::pair<const std::uint64_t, V>& entry) {
  return entry.first;
}

}  // namespace detail

// Removes from `table` (a set of ids or a map keyed by id) every entry whose
// id none of `sources` contains; gives the count that remains.
template <class Table, class... Sources>
std::size_t keep_live_ids(Table& table, const Sources&... sources) {
  std::erase_if(table, [&](const auto& entry) {
    const std::uint64_t id = detail::entry_id(entry);
    return !(sources.contains(id) || ...);
  });
  return table.size();
}

template <class Table, class First, class Second>
std::size_t keep_ids_in_either(Table& table, const First& first, const Second& second) {
  return keep_live_ids(table, first, second);
}

}  // namespace tarn::commit
