#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace base {

// The places of keys in a list that is read again in the order it was
// filed. A lookup tries the place after the one found last before it asks
// the table, so that a reader meeting the keys in that order reads the
// list one entry after another rather than the table's buckets and nodes.
// The caller keeps the list and tells a place's key.
template <class Key, class Hash = std::hash<Key>>
class FiledIndex {
 public:
  // The place of `key` in a list of `size` entries, tried at `next` first
  // (`key_at` answers a place's key); `next` then names the place after
  // it. Inline: a reader in order mostly finds it there.
  template <class KeyAt>
  [[nodiscard]] std::optional<std::size_t> find(const Key& key, std::size_t& next, std::size_t size,
                                                KeyAt key_at) const {
    if (next < size && key_at(next) == key) return next++;
    const auto found = places_.find(key);
    if (found == places_.end()) return std::nullopt;
    next = found->second + 1;
    return found->second;
  }
  [[nodiscard]] std::optional<std::size_t> place(const Key& key) const {
    const auto found = places_.find(key);
    if (found == places_.end()) return std::nullopt;
    return found->second;
  }
  [[nodiscard]] bool contains(const Key& key) const { return places_.contains(key); }
  // Files `key` at `place`; a key filed already keeps its own, and the
  // answer is false.
  bool add(const Key& key, std::size_t place) {
    return places_.try_emplace(key, static_cast<std::uint32_t>(place)).second;
  }
  // The entry filed under `key` now stands at `place`.
  void move(const Key& key, std::size_t place) { places_[key] = static_cast<std::uint32_t>(place); }
  void erase(const Key& key) { places_.erase(key); }
  void clear() { places_.clear(); }

 private:
  std::unordered_map<Key, std::uint32_t, Hash> places_;
};

}  // namespace base
