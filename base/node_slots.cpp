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

std::uint32_t NodeSlots::run_start(std::uint64_t first, std::uint64_t count) const {
  if (count == 0 || first >= dense_.size() || count > dense_.size() - first) return kNoSlot;
  const std::uint32_t* slots = dense_.data() + first;
  const std::uint32_t start = slots[0];
  if (start == kNoSlot || count > kNoSlot - start) return kNoSlot;
  // One test for the whole run, without a branch an id.
  std::uint32_t apart = 0;
  for (std::uint64_t k = 1; k < count; ++k)
    apart |= slots[k] ^ (start + static_cast<std::uint32_t>(k));
  return apart == 0 ? start : kNoSlot;
}

void NodeSlots::erase(std::uint64_t id) {
  if (id >= kDenseIds) {
    sparse_.erase(id);
  } else if (id < dense_.size()) {
    dense_[id] = kNoSlot;
  }
}

}  // namespace base
