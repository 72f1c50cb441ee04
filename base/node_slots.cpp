#include "base/node_slots.h"

#include <algorithm>
#include <cstring>

namespace base {

// Every byte of kNoSlot is 0xFF: the new room is set byte by byte in
// wide stores, as memset sets it, where a fill of the word would store one
// entry a step.
static_assert(NodeSlots::kNoSlot == 0xFFFFFFFFu);

void grow_absent(std::vector<std::uint32_t>& slots, std::size_t n) {
  const std::size_t from = slots.size();
  if (n <= from) return;
  slots.resize(n);
  std::memset(slots.data() + from, 0xFF, (n - from) * sizeof(std::uint32_t));
}

void NodeSlots::set_outside_room(std::uint64_t id, std::uint32_t value) {
  if (id >= kDenseIds) {
    sparse_[id] = value;
    return;
  }
  if (id >= dense_.size()) {
    const std::size_t grown = std::max<std::size_t>(id + 1, dense_.size() * 2);
    grow_absent(dense_, std::min<std::size_t>(grown, kDenseIds));
  }
  dense_[id] = value;
}

void NodeSlots::grow(std::uint64_t end) {
  const std::uint64_t n = std::min(end, kDenseIds);
  if (n > dense_.size()) grow_absent(dense_, n);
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
