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
  // One test for the whole run, without a branch an id, four ids a step
  // in four lanes that the compiler keeps in one vector register.
  std::uint32_t lanes[4] = {};
  std::uint64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const auto at = start + static_cast<std::uint32_t>(k);
    for (std::uint32_t j = 0; j < 4; ++j)
      lanes[j] |= slots[k + j] ^ (at + j);
  }
  std::uint32_t apart = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  for (; k < count; ++k)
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
