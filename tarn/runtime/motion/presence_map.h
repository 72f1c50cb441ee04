#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-motion/scene/scene.h"

namespace tarn {

// Each live node's presence, by node id. Every write moves `changes()` on,
// so a reader that keeps what it found in the map knows it still holds
// while the count stands.
class PresenceMap {
 public:
  using Table = std::unordered_map<std::uint64_t, PresenceState, base::FxIdHash>;
  using const_iterator = Table::const_iterator;

  // The node's state to write: the map counts as changed.
  PresenceState& operator[](std::uint64_t id) {
    ++changes_;
    return table_[id];
  }
  std::size_t erase(std::uint64_t id) { return count_erased(table_.erase(id)); }
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    return count_erased(std::erase_if(table_, pred));
  }

  [[nodiscard]] const_iterator find(std::uint64_t id) const { return table_.find(id); }
  [[nodiscard]] bool contains(std::uint64_t id) const { return table_.contains(id); }
  [[nodiscard]] const_iterator begin() const { return table_.begin(); }
  [[nodiscard]] const_iterator end() const { return table_.end(); }
  [[nodiscard]] std::size_t size() const { return table_.size(); }
  [[nodiscard]] bool empty() const { return table_.empty(); }
  [[nodiscard]] std::uint64_t changes() const { return changes_; }

 private:
  std::size_t count_erased(std::size_t erased) {
    if (erased != 0) ++changes_;
    return erased;
  }

  Table table_;
  std::uint64_t changes_ = 0;
};

}  // namespace tarn
