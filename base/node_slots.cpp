#include "base/node_slots.h"

#include <algorithm>

namespace base {

void NodeSlots::set_outside_room(std::uint64_t id, std::uint32_t value) {
  if (id >= kDenseIds) {
    sparse_[id] = value;
    return;
  }
  if (id >= dense_.size()) {
    const std::size_t grown = std::max<std::size_t>(id + 1, dense_.size() * 2);
    dense_.resize(std::min<std::size_t>(grown, kDenseIds), kNoSlot);
  }
  dense_[id] = value;
}

void NodeSlots::grow(std::uint64_t end) {
  const std::uint64_t n = std::min(end, kDenseIds);
  if (n > dense_.size()) dense_.resize(n, kNoSlot);
}

void NodeSlots::erase(std::uint64_t id) {
  if (id >= kDenseIds) {
    sparse_.erase(id);
  } else if (id < dense_.size()) {
    dense_[id] = kNoSlot;
  }
}

}  // namespace base
