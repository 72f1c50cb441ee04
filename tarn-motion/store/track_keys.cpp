/*
 * Keeps an owner's slot pointing at the first entry of its key chain, writing the slot only when a
 * set or erase changes which entry comes first.
 */
#include "tarn-motion/store/track_keys.h"

namespace tarn {

void TrackKeys::set(NodeId owner, PropId prop, std::uint32_t track) {
  const std::uint32_t head = heads_.find(owner);
  const std::uint32_t now = chains_.set(head, prop, track);
  if (now != head) heads_.set(owner, now);
}

void TrackKeys::erase(NodeId owner, PropId prop) {
  const std::uint32_t head = heads_.find(owner);
  std::uint32_t now = head;
  if (!chains_.take(now, prop) || now == head) return;
  if (now != kNone) {
    heads_.set(owner, now);
  } else {
    heads_.erase(owner);
  }
}

}  // namespace tarn
