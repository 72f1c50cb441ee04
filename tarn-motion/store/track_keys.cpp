#include "tarn-motion/store/track_keys.h"

namespace tarn {

void TrackKeys::set(NodeId owner, PropId prop, std::uint32_t track) {
  const std::uint32_t head = heads_.find(owner);
  for (std::uint32_t e = head; e != kNone; e = entries_[e].next) {
    if (entries_[e].prop == prop) {
      entries_[e].track = track;
      return;
    }
  }
  std::uint32_t e = free_;
  if (e == kNone) {
    e = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  } else {
    free_ = entries_[e].next;
  }
  entries_[e] = {track, head, prop};
  heads_.set(owner, e);
  ++per_prop_[counted(prop)];
}

void TrackKeys::erase(NodeId owner, PropId prop) {
  std::uint32_t before = kNone;
  for (std::uint32_t e = heads_.find(owner); e != kNone; before = e, e = entries_[e].next) {
    if (entries_[e].prop != prop) continue;
    const std::uint32_t next = entries_[e].next;
    if (before != kNone) {
      entries_[before].next = next;
    } else if (next != kNone) {
      heads_.set(owner, next);
    } else {
      heads_.erase(owner);
    }
    entries_[e] = {kNone, free_, 0};
    free_ = e;
    --per_prop_[counted(prop)];
    return;
  }
}

}  // namespace tarn
