#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "tarn-motion/free_rows.h"
#include "tarn-motion/scene/scene.h"

namespace tarn {

PresenceDescs::PresenceDescs() {
  recent_.fill(kNone);
}

std::uint32_t PresenceDescs::hold(const PresenceDesc& desc) {
  // Equal bytes are equal fields, bit for bit, so a shared entry reads as
  // the node's own would. Padding that differs only costs the sharing.
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    const std::uint32_t index = recent_[i];
    if (index == kNone) break;
    Entry& e = entries_[index];
    if (std::memcmp(&e.desc, &desc, sizeof(PresenceDesc)) != 0) continue;
    ++e.holds;
    std::rotate(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(i),
                recent_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return index;
  }
  // Its bytes first: `desc` may be an entry of this list, which may move.
  std::array<std::byte, sizeof(PresenceDesc)> bytes;
  std::memcpy(bytes.data(), &desc, sizeof(PresenceDesc));
  const std::uint32_t index = take_free_row(entries_, free_);
  // Byte for byte, padding included, for the comparisons above.
  std::memcpy(&entries_[index].desc, bytes.data(), sizeof(PresenceDesc));
  Entry& entry = entries_[index];
  entry.enter_pose = clamp_pose(entry.desc.enter);
  entry.rests_on_identity =
      blends_to_identity(PresenceRecord{PresenceState::Present, entry.enter_pose, kIdentityPose});
  entry.holds = 1;
  std::copy_backward(recent_.begin(), recent_.end() - 1, recent_.end());
  recent_[0] = index;
  return index;
}

void PresenceDescs::release(std::uint32_t index) {
  if (index == kNone || --entries_[index].holds != 0) return;
  free_.push_back(index);
  ++frees_;
  // A freed entry is no longer offered; the recent ones behind it move up.
  auto* end = std::remove(recent_.begin(), recent_.end(), index);
  std::fill(end, recent_.end(), kNone);
}

}  // namespace tarn
