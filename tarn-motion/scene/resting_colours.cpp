#include "tarn-motion/scene/resting_colours.h"

#include <algorithm>
#include <bit>

#include "base/node_slots.h"

namespace tarn {

namespace {

// By bits, so that zeros of either sign and NaNs stay apart.
bool same_bits(const RestingColours::Colour& a, const RestingColours::Colour& b) {
  using Words = std::array<std::uint32_t, 4>;
  return a.kind == b.kind && std::bit_cast<Words>(a.lanes) == std::bit_cast<Words>(b.lanes) &&
         std::bit_cast<Words>(a.shown) == std::bit_cast<Words>(b.shown);
}

}  // namespace

// A slot without a chain reads kNone, as a slot table's absent entry.
static_assert(kNone == base::NodeSlots::kNoSlot);

void RestingColours::hold(std::uint32_t slot, PropId p, const Colour& colour) {
  // Grown to the room reserved for the slots at once, not slot by slot: a
  // first commit holds colours for thousands of new slots in turn.
  if (slot >= heads_.size())
    base::grow_absent(heads_, std::max<std::size_t>(slot + 1, heads_.capacity()));
  // Kept before the old one goes, so that a node holding the same colour
  // again keeps its entry.
  const std::uint32_t index = keep(colour);
  if (const std::uint32_t* was = chains_.find(heads_[slot], p)) let_go(*was);
  heads_[slot] = chains_.set(heads_[slot], p, index);
}

std::optional<RestingColours::Colour> RestingColours::take(std::uint32_t slot, PropId p) {
  if (slot >= heads_.size()) return std::nullopt;
  const std::optional<std::uint32_t> index = chains_.take(heads_[slot], p);
  if (!index) return std::nullopt;
  const Colour colour = kept_[*index].colour;
  let_go(*index);
  return colour;
}

void RestingColours::release_slot(std::uint32_t slot) {
  if (slot >= heads_.size()) return;
  chains_.for_each(heads_[slot], [&](std::uint32_t index) { let_go(index); });
  chains_.release(heads_[slot]);
  heads_[slot] = kNone;
}

std::uint32_t RestingColours::keep(const Colour& colour) {
  for (const std::uint32_t index : recent_) {
    if (index != kNone && same_bits(kept_[index].colour, colour)) {
      ++kept_[index].holds;
      return index;
    }
  }
  std::uint32_t index;
  if (free_.empty()) {
    index = static_cast<std::uint32_t>(kept_.size());
    kept_.push_back({colour, 1});
  } else {
    index = free_.back();
    free_.pop_back();
    kept_[index] = {colour, 1};
  }
  std::shift_right(recent_.begin(), recent_.end(), 1);
  recent_.front() = index;
  return index;
}

void RestingColours::let_go(std::uint32_t index) {
  if (--kept_[index].holds != 0) return;
  free_.push_back(index);
  std::ranges::replace(recent_, index, kNone);
}

}  // namespace tarn
