#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"

namespace base {

// A u32 per node id. The runtime hands out node ids in order from 1, so the
// ids of a window's tree index a vector, and a frame's per-node questions
// cost an array read; an id past the dense range goes to a map.
class NodeSlots {
 public:
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

  [[nodiscard]] std::uint32_t find(std::uint64_t id) const {
    if (id < kDenseIds) return id < dense_.size() ? dense_[id] : kNoSlot;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? kNoSlot : it->second;
  }
  // Inline: a first frame sets a slot for each of thousands of nodes, and
  // nearly every id already has room.
  void set(std::uint64_t id, std::uint32_t value) {
    if (id < dense_.size()) {
      dense_[id] = value;
      return;
    }
    set_outside_room(id, value);
  }
  // The first of the slots of the ids [first, first + count) when each
  // holds the slot after the one before it, as nodes made together do;
  // kNoSlot otherwise. A run so held is asked one question, not one an id.
  [[nodiscard]] std::uint32_t run_start(std::uint64_t first, std::uint64_t count) const;
  void erase(std::uint64_t id);
  // The ids below this have room in the dense table.
  [[nodiscard]] std::uint64_t room() const { return dense_.size(); }
  // Room for the ids below `end` in the dense range, absent until set: a
  // table keyed like another takes the other's room at once, rather than
  // growing as its own first entries come.
  void reserve(std::uint64_t end) {
    if (end > dense_.size()) grow(end);
  }

 private:
  void grow(std::uint64_t end);
  void set_outside_room(std::uint64_t id, std::uint32_t value);

  // 16 MB at most: far past any window's tree, short of a hashed id.
  static constexpr std::uint64_t kDenseIds = std::uint64_t{1} << 22;

  std::vector<std::uint32_t> dense_;  // kNoSlot: absent
  std::unordered_map<std::uint64_t, std::uint32_t, FxIdHash> sparse_;
};

// Grows `slots` to `n` entries, each new one `NodeSlots::kNoSlot`, for a
// table of slots by node id or by node: a first frame grows several such
// tables to thousands of entries at once.
void grow_absent(std::vector<std::uint32_t>& slots, std::size_t n);

}  // namespace base
