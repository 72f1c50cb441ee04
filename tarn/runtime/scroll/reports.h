#pragma once

// What scroll containers tell their handlers once a frame has painted:
// the on_scroll_metrics reports that changed, and the containers whose
// at-end or near-end state flipped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "tarn/states/handlers.h"

namespace tarn {

class ScrollTable;
struct MotionState;
struct RetainedNode;
struct RetainedTree;
struct ScrollCx;

// One on_scroll_metrics call: the handler, what it is told, and whether
// the user drives the scroll.
struct ScrollMetricsCall {
  base::Rc<std::move_only_function<void(const ScrollMetrics&) const>> handler;
  ScrollMetrics metrics;
  bool user = false;
};

// The calls due after all containers were visited: handlers whose report
// changed or that are new. Each report is recorded as the last one.
[[nodiscard]] std::vector<ScrollMetricsCall> changed_scroll_metrics(const RetainedTree& tree,
                                                                    ScrollTable& states,
                                                                    const MotionState& motion);

// A container whose end state flipped: `at_end` for on_scroll_end, else
// whether more than the near-end threshold is left.
struct ScrollEndFlip {
  enum class Edge : std::uint8_t { AtEnd, Away };
  std::string path;
  Edge edge = Edge::AtEnd;
  bool value = false;
};

// The flips of the containers not leaving, in tree order, each recorded
// as the container's new state.
[[nodiscard]] std::vector<ScrollEndFlip> flipped_scroll_ends(const ScrollCx& cx);

// Whether the node is keyed `key` and its path is an ancestor path of `path`.
[[nodiscard]] bool is_keyed_ancestor(std::string_view key, std::string_view path,
                                     const RetainedNode& node);

}  // namespace tarn
