#pragma once

// The hand-off of a list that grows into the element below it: the commit
// makes it for a row just inserted, the row growth pass steps it each frame
// until that row has its height.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-motion/follower.h"
#include "tarn/runtime/motion/handoff.h"

namespace tarn {

class Scene;
struct RetainedNode;
struct RetainedTree;

using RowFollowers = std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash>;

// What the hand-off is made from: the committed tree before this commit,
// the scene still showing it, the rows' followers and the new list with
// the scroll container and the list in it.
struct HandoffInputs {
  const RetainedTree& old;
  const Scene& scene;
  const RowFollowers& followers;
  std::span<const RetainedNode> nodes;
  std::uint32_t container = 0;
  std::uint32_t list = 0;
  std::string_view row_key;
  // The path of the element below the container, which it grows into.
  std::string_view trailing_path;
};

// The hand-off to the row `row_key` mounted by this commit, when the
// container grew downward into the trailing element, which kept its
// bottom: none otherwise.
[[nodiscard]] std::optional<Handoff> build_handoff(const HandoffInputs& in);

// What a step of the hand-off moves.
struct HandoffStepCx {
  RowFollowers& followers;
  Scene& scene;
  const RetainedTree& tree;
};

// One frame of the hand-off: the followers keep the driver's share of its
// growth, the displaced elements are placed at once at the share still to
// go, and the container's bottom-follow is held. Ends the hand-off once the
// driver has grown; true when there was one. `hold` is the container's
// hold byte, none without a scroll state.
bool step_handoff(std::optional<Handoff>& handoff, const HandoffStepCx& cx, bool* hold);

}  // namespace tarn
