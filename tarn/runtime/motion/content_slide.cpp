/*
 * Decides whether a slide of content inside a growing list runs now or is held back. A walk up the
 * parents finds the list and the row, whose node ids lead to the list's growth state and the row's
 * growth follower. The growth state keeps what is held back, and a later call with the same key
 * adds it to its own amount.
 */
#include "tarn/runtime/motion/content_slide.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/el/virtual_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Growth left below this is done.
constexpr float kGrowthLeft = 1.0f / 64.0f;

// Both are indexes into the node span, not node ids.
struct ListRow {
  std::uint32_t list = 0;
  std::uint32_t row = 0;
};

// The nearest growing list above the node, and its row on the way.
std::optional<ListRow> growing_row(std::span<const RetainedNode> nodes, std::uint32_t position) {
  std::uint32_t row = position;
  for (std::optional<std::uint32_t> p = nodes[position].parent; p; p = nodes[*p].parent) {
    const RetainedNode& n = nodes[*p];
    if (n.list && (*n.list)->growth) return ListRow{*p, row};
    row = *p;
  }
  return std::nullopt;
}

}  // namespace

bool in_growing_list(std::span<const RetainedNode> nodes, std::uint32_t position) {
  return growing_row(nodes, position).has_value();
}

float slide_or_defer(MotionState& motion, std::span<const RetainedNode> nodes,
                     std::uint32_t position, std::uint64_t key, float amount) {
  const std::optional<ListRow> found = growing_row(nodes, position);
  if (!found) return amount;
  const std::uint64_t row_id = nodes[found->row].node_id;
  const auto follower = motion.growth_followers.find(row_id);
  if (follower == motion.growth_followers.end()) return amount;
  const auto state = motion.growth_states.find(nodes[found->list].node_id);
  if (state == motion.growth_states.end()) return amount;
  std::vector<DeferredSlide>& waiting = state->second.deferred_slides;
  // The held part leaves the list before the test, so a second deferral stores the sum as one
  // entry: -20 held and 5 more wait as -15.
  if (const auto held = std::ranges::find(waiting, key, &DeferredSlide::key);
      held != waiting.end()) {
    amount += held->amount;
    waiting.erase(held);
  }
  const float height = follower->second.position;
  const float left = follower->second.goal - height;
  // A row at 40 growing to 100 has 60 left, so -20 waits and 20 slides at once.
  if (amount * left < 0.0f && std::fabs(left) > kGrowthLeft) {
    waiting.push_back(DeferredSlide{amount, height, key, row_id});
    return 0.0f;
  }
  return amount;
}

}  // namespace tarn
