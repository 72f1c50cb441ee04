#include "tarn-motion/scene/resting_colours.h"

#include <algorithm>

namespace tarn {

void RestingColours::hold(std::uint32_t slot, PropId p, const Colour& colour) {
  // Grown to the room reserved for the slots at once, not slot by slot: a
  // first commit holds colours for thousands of new slots in turn.
  if (slot >= heads_.size())
    heads_.resize(std::max<std::size_t>(slot + 1, heads_.capacity()), kNone);
  heads_[slot] = chains_.set(heads_[slot], p, colour);
}

std::optional<RestingColours::Colour> RestingColours::take(std::uint32_t slot, PropId p) {
  if (slot >= heads_.size()) return std::nullopt;
  return chains_.take(heads_[slot], p);
}

void RestingColours::release_slot(std::uint32_t slot) {
  if (slot >= heads_.size()) return;
  chains_.release(heads_[slot]);
  heads_[slot] = kNone;
}

}  // namespace tarn
