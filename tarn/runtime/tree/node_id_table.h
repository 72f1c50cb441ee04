#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/node_slots.h"

namespace tarn {

// Node indexes by node id. Node ids are handed out in order from 1, so an
// id reads its index from an array rather than a hashed entry: a first
// frame's thousands of new nodes cost no entry allocation each, and a table
// filled again from a node list keeps its storage.
class NodeIdTable {
 public:
  [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t id) const;
  [[nodiscard]] bool contains(std::uint64_t id) const {
    return slots_.find(id) != base::NodeSlots::kNoSlot;
  }
  // The index of an id the table holds; a program stop for one it does not.
  [[nodiscard]] std::uint32_t at(std::uint64_t id) const;
  // Gives the id the index, replacing one it had.
  void set(std::uint64_t id, std::uint32_t index);
  // Gives the id the index when it has none; whether it was new. Inline:
  // a commit that indexes its list again asks once a node.
  bool try_set(std::uint64_t id, std::uint32_t index) {
    if (contains(id)) return false;
    ids_.push_back(id);
    slots_.set(id, index);
    return true;
  }
  // Room for `count` ids, each below `id_end`, without growing the id list
  // or the slots again.
  void reserve(std::size_t count, std::uint64_t id_end) {
    ids_.reserve(count);
    slots_.reserve(id_end);
  }
  // No ids, the storage kept for the next fill.
  void clear();
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] bool empty() const { return ids_.empty(); }

  friend bool operator==(const NodeIdTable& a, const NodeIdTable& b);

 private:
  base::NodeSlots slots_;
  std::vector<std::uint64_t> ids_;  // each id the table holds, once
};

}  // namespace tarn
