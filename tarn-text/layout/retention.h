#pragma once

// The rules by which the text caches keep or drop their entries between
// frames: one pass over a table, removing in place.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tarn {

// Younger than the cutoff stays, older goes; exactly at the cutoff stays
// while the budget covers its size (which it then uses up).
template <class Map, class LastUse, class Size>
void retain_within_age_budget(Map& table, uint32_t now, uint32_t cutoff, uint64_t& budget,
                              LastUse last_use, Size size) {
  for (auto it = table.begin(); it != table.end();) {
    uint32_t age = now - last_use(it->second);
    bool keep = age < cutoff;
    if (age == cutoff && budget >= size(it->second)) {
      budget -= size(it->second);
      keep = true;
    }
    it = keep ? std::next(it) : table.erase(it);
  }
}

// With a non-empty key set: entries of this generation stay, others go
// when their key is listed.
template <class Map, class Generation>
void retain_fresh_or_unlisted(Map& table, uint32_t generation,
                              const std::unordered_set<uint64_t>& keys, Generation generation_of) {
  if (keys.empty()) return;
  for (auto it = table.begin(); it != table.end();) {
    bool keep = generation_of(it->second) == generation || !keys.contains(it->first);
    it = keep ? std::next(it) : table.erase(it);
  }
}

// A key stays exactly when the other set holds it.
inline void retain_keys_present_in(std::unordered_set<uint64_t>& set,
                                   const std::unordered_set<uint64_t>& other) {
  std::erase_if(set, [&](uint64_t key) { return !other.contains(key); });
}

// The atlas reset or reused a page: entries whose slot is present and lies
// on it go; entries on other pages and those without a slot stay.
template <class Map>
void release_atlas_page_entries(Map& table, uint16_t page) {
  std::erase_if(table, [&](const auto& entry) {
    return entry.second.slot.present && entry.second.slot.page == page;
  });
}

}  // namespace tarn
