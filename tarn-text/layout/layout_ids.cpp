/*
 * Hands out layout ids by address and tracks which ids were marked in the current and the previous
 * generation. Only the id counter is atomic; the maps have no lock of their own.
 */
#include "tarn-text/layout/layout_ids.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tarn {

namespace {
std::atomic<uint64_t> next_layout_id{1};
}

uint64_t LayoutIdTable::register_layout_id(uint64_t address) {
  uint64_t id = next_layout_id.fetch_add(1, std::memory_order_relaxed);
  if (auto it = ids_.find(address); it != ids_.end()) {
    it->second = id;
    return id;
  }
  if (ids_.size() >= kLimit) {
    std::vector<uint64_t> all;
    all.reserve(ids_.size());
    for (const auto& [key, value] : ids_)
      all.push_back(value);
    std::sort(all.begin(), all.end());
    // Ids grow with time, so dropping those under the median removes the older half: 8192 entries
    // shrink to 4096.
    uint64_t median = all[all.size() / 2];
    std::erase_if(ids_, [median](const auto& entry) { return entry.second < median; });
  }
  ids_.emplace(address, id);
  return id;
}

uint64_t LayoutIdTable::id_of(uint64_t address) const {
  const auto it = ids_.find(address);
  return it == ids_.end() ? 0 : it->second;
}

uint8_t LayoutMarkTable::layout_mark(uint64_t id, bool set) {
  if (auto it = current_.find(id); it != current_.end()) return it->second;
  if (auto it = previous_.find(id); it != previous_.end()) {
    uint8_t mark = it->second;
    previous_.erase(it);
    if (set) return current_[id] = 1;
    // Only a 1 carries over, as a 2; a 2 from the previous generation ends here as 0, which limits
    // the carry to one frame.
    if (mark == 1) return current_[id] = 2;
    return 0;
  }
  if (set) return current_[id] = 1;
  return 0;
}

void LayoutMarkTable::swap_generations() {
  std::swap(current_, previous_);
  current_.clear();
}

}  // namespace tarn
