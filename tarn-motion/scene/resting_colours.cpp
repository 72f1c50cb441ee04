#include "tarn-motion/scene/resting_colours.h"

namespace tarn {

std::uint32_t RestingColours::take_entry() {
  if (free_ == kNone) {
    entries_.emplace_back();
    return static_cast<std::uint32_t>(entries_.size() - 1);
  }
  const std::uint32_t e = free_;
  free_ = entries_[e].next;
  return e;
}

void RestingColours::hold(std::uint32_t slot, PropId p, const Colour& colour) {
  if (slot >= heads_.size()) heads_.resize(slot + 1, kNone);
  const std::uint32_t e = take_entry();
  entries_[e] = {colour, p, heads_[slot]};
  heads_[slot] = e;
  ++per_prop_[counted(p)];
}

std::optional<RestingColours::Colour> RestingColours::take(std::uint32_t slot, PropId p) {
  if (find(slot, p) == nullptr) return std::nullopt;
  for (std::uint32_t* link = &heads_[slot]; *link != kNone; link = &entries_[*link].next) {
    const std::uint32_t e = *link;
    if (entries_[e].prop != p) continue;
    const Colour colour = entries_[e].colour;
    *link = entries_[e].next;
    entries_[e].next = free_;
    free_ = e;
    --per_prop_[counted(p)];
    return colour;
  }
  return std::nullopt;
}

void RestingColours::release_slot(std::uint32_t slot) {
  if (slot >= heads_.size()) return;
  for (std::uint32_t e = heads_[slot]; e != kNone;) {
    const std::uint32_t next = entries_[e].next;
    --per_prop_[counted(entries_[e].prop)];
    entries_[e].next = free_;
    free_ = e;
    e = next;
  }
  heads_[slot] = kNone;
}

}  // namespace tarn
