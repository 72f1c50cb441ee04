#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

// The number of entries whose key is below `key`, in a list sorted by key.
template <class T, class KeyOf>
std::size_t sorted_key_partition(std::span<const T> list, std::uint64_t key, KeyOf key_of) {
  const auto end = std::ranges::partition_point(
      list, [&](const T& entry) { return static_cast<std::uint64_t>(key_of(entry)) < key; });
  return static_cast<std::size_t>(end - list.begin());
}

}  // namespace tarn
