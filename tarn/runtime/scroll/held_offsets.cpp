/*
 * Runs down the offsets that keep rows in place during a height animation, and finds the sticky
 * header that holds a view. While a follower moves against an entry's offset, advance shrinks the
 * offset in proportion to the way left; otherwise the entry turns to a spring towards zero,
 * starting from the velocity tracking gave it. The header search is separate and walks parent
 * links upwards.
 */
#include "tarn/runtime/scroll/held_offsets.h"

#include <algorithm>
#include <cmath>

#include "tarn-motion/follower.h"
#include "tarn-motion/spring.h"
#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

namespace {

void spring_towards_zero(HeldOffset& h, float duration, float bounce, float dt) {
  const auto [offset, velocity] = spring_sample(duration, bounce, h.offset, h.velocity, 0.0f, dt);
  h.offset = offset;
  h.velocity = velocity;
}

}  // namespace

bool HeldOffsets::advance(std::uint64_t owner, const SpringFollower& follower,
                          float spring_duration, float spring_bounce, std::uint32_t steps,
                          float remainder) {
  const float goal = follower.goal;
  const float position = follower.position;
  const float total = static_cast<float>(steps) * kStep + remainder;
  for (HeldOffset& h : entries) {
    if (h.owner != owner) continue;
    const float travel = goal - h.reference;
    if (h.mode == HeldOffset::Mode::Tracking && h.offset * travel < 0.0f &&
        std::abs(travel) > 1.0f / 64.0f) {
      // The share of the way still to go scales the offset, so both end together. With reference
      // 0, goal 100, position 25 and offset -40, the offset becomes -30 and the reference 25; at
      // position 50 it becomes 50 / 75 of -30, which is -20.
      const float next = std::clamp((goal - position) / travel, 0.0f, 1.0f) * h.offset;
      if (total != 0.0f) h.velocity = (next - h.offset) / total;
      h.offset = next;
      h.reference = position;
      continue;
    }
    h.mode = HeldOffset::Mode::Spring;
    for (std::uint32_t i = 0; i < steps; ++i)
      spring_towards_zero(h, spring_duration, spring_bounce, kStep);
    if (remainder > 0.0f) spring_towards_zero(h, spring_duration, spring_bounce, remainder);
  }
  // This sweep covers every owner's entries. A spring that crosses zero at speed stays, since its
  // small offset is about to grow again.
  std::erase_if(entries, [](const HeldOffset& h) {
    return std::abs(h.offset) <= 1.0f / 128.0f &&
           !(h.mode == HeldOffset::Mode::Spring && std::abs(h.velocity) > 0.5f);
  });
  return std::ranges::any_of(entries, [owner](const HeldOffset& h) { return h.owner == owner; });
}

StickyAncestor stuck_sticky_ancestor(const std::vector<float>& sticky_offsets,
                                     const std::vector<ScrollAnchor>& anchors,
                                     const std::vector<RetainedNode>& nodes, bool enabled,
                                     std::uint32_t from, std::uint32_t stop) {
  if (!enabled || sticky_offsets.size() != nodes.size()) return {};
  std::uint32_t at = from;
  while (true) {
    // The stop node itself is not tested, while `from` is.
    if (at == stop) return {false, stop};
    const RetainedNode& node = nodes[at];
    if (sticky_offsets[at] > 0.0f) {
      const bool named = std::ranges::any_of(
          anchors, [&](const ScrollAnchor& a) { return a.header_path == node.path; });
      if (named || (node.semantics && (*node.semantics)->sticky)) return {true, at};
    }
    if (!node.parent) return {false, at};
    at = *node.parent;
  }
}

}  // namespace tarn
