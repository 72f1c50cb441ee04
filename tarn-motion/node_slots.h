#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-motion/ids.h"

namespace tarn {

// A u32 per node id. The runtime hands out node ids in order from 1, so the
// ids of a window's tree index a vector, and a frame's per-node questions
// cost an array read; an id past the dense range goes to a map.
class NodeSlots {
 public:
  [[nodiscard]] std::uint32_t find(NodeId id) const {
    if (id < kDenseIds) return id < dense_.size() ? dense_[id] : kNone;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? kNone : it->second;
  }
  void set(NodeId id, std::uint32_t value);
  void erase(NodeId id);

 private:
  // 16 MB at most: far past any window's tree, short of a hashed id.
  static constexpr NodeId kDenseIds = NodeId{1} << 22;

  std::vector<std::uint32_t> dense_;  // kNone: absent
  std::unordered_map<NodeId, std::uint32_t, base::FxIdHash> sparse_;
};

}  // namespace tarn
