/*
 * Stores and clears per-node values, in a vector for low ids, otherwise a map.
 */
#include "tarn-motion/node_slots.h"

#include <algorithm>

namespace tarn {

void NodeSlots::set(NodeId id, std::uint32_t value) {
  if (id >= kDenseIds) {
    sparse_[id] = value;
    return;
  }
  if (id >= dense_.size()) {
    // Doubling spares repeated growth: 100 entries and id 100 give 200, not 101.
    const std::size_t grown = std::max<std::size_t>(id + 1, dense_.size() * 2);
    dense_.resize(std::min<std::size_t>(grown, kDenseIds), kNone);
  }
  dense_[id] = value;
}

void NodeSlots::erase(NodeId id) {
  if (id >= kDenseIds) {
    sparse_.erase(id);
  } else if (id < dense_.size()) {
    dense_[id] = kNone;
  }
}

}  // namespace tarn
