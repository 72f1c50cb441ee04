#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "base/node_slots.h"
#include "tarn-motion/scene/scene.h"

namespace tarn {

// Each live node's presence, by node id. Every write moves `changes()` on,
// so a reader that keeps what it found in the map knows it still holds
// while the count stands. The entries sit in one array that node ids index
// through dense slots: a first frame enters thousands of nodes at once,
// and a map would allocate an entry for each.
class PresenceMap {
 public:
  using Entry = std::pair<std::uint64_t, PresenceState>;
  using const_iterator = std::vector<Entry>::const_iterator;

  // The node's state to write: the map counts as changed.
  PresenceState& operator[](std::uint64_t id) {
    ++changes_;
    const std::uint32_t at = index_.find(id);
    if (at != base::NodeSlots::kNoSlot) return entries_[at].second;
    return add(id, PresenceState{});
  }
  // Writes the node's state; the state it already holds is no change, so
  // that a commit which marks every node present again leaves the readers'
  // findings standing. Inline, and the id looked up once: a first frame
  // sets every node it enters.
  [[gnu::always_inline]] void set(std::uint64_t id, PresenceState state) {
    const std::uint32_t at = index_.find(id);
    if (at != base::NodeSlots::kNoSlot && entries_[at].second == state) return;
    ++changes_;
    if (at != base::NodeSlots::kNoSlot) {
      entries_[at].second = state;
    } else {
      add(id, state);
    }
  }
  // Room for `count` entries whose ids lie below `id_end`: a first frame
  // enters every node, and the array and slots would otherwise be moved
  // each time they grow past a power of two.
  void reserve(std::size_t count, std::uint64_t id_end) {
    entries_.reserve(count);
    index_.reserve(id_end);
  }
  std::size_t erase(std::uint64_t id) {
    const std::uint32_t at = index_.find(id);
    if (at == base::NodeSlots::kNoSlot) return 0;
    index_.erase(id);
    if (at + 1 != entries_.size()) {
      entries_[at] = entries_.back();
      index_.set(entries_[at].first, at);
    }
    entries_.pop_back();
    return count_erased(1);
  }
  // The entries before the first one erased keep their places and are not
  // written again: a commit asks this of every node, and most erase none.
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    const auto end = entries_.end();
    const auto first = std::find_if(entries_.begin(), end, pred);
    if (first == end) return 0;
    index_.erase(first->first);
    auto kept = static_cast<std::uint32_t>(first - entries_.begin());
    for (auto e = std::next(first); e != end; ++e) {
      if (pred(*e)) {
        index_.erase(e->first);
        continue;
      }
      entries_[kept] = *e;
      index_.set(e->first, kept);
      ++kept;
    }
    const std::size_t erased = entries_.size() - kept;
    entries_.resize(kept);
    return count_erased(erased);
  }

  [[nodiscard]] const_iterator find(std::uint64_t id) const {
    const std::uint32_t at = index_.find(id);
    return at == base::NodeSlots::kNoSlot ? entries_.end() : entries_.begin() + at;
  }
  [[nodiscard]] bool contains(std::uint64_t id) const {
    return index_.find(id) != base::NodeSlots::kNoSlot;
  }
  [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const { return entries_.end(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] std::uint64_t changes() const { return changes_; }

 private:
  PresenceState& add(std::uint64_t id, PresenceState state) {
    index_.set(id, static_cast<std::uint32_t>(entries_.size()));
    return entries_.emplace_back(id, state).second;
  }
  std::size_t count_erased(std::size_t erased) {
    if (erased != 0) ++changes_;
    return erased;
  }

  std::vector<Entry> entries_;
  base::NodeSlots index_;
  std::uint64_t changes_ = 0;
};

}  // namespace tarn
