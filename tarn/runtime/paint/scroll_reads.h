#pragma once

// What paint reads of the scroll module: where a container's content
// rests at its bottom end, and the band the scroll container of a sticky
// element shows this frame.

#include <cstdint>
#include <optional>

namespace tarn {

class ScrollTable;
struct DisplayList;
struct RetainedNode;
struct RetainedTree;
struct StickySpec;
struct StickyState;

// The offset at which the content of the container `node_id` rests at its
// bottom end; none when the table holds no entry for it.
[[nodiscard]] std::optional<double> scroll_bottom_position(const ScrollTable& table,
                                                           std::uint64_t node_id);

// A scroll container's band this frame, in logical window units: from
// `start` to `end` along the axis asked for, and across it.
struct ScrollContainerView {
  std::uint32_t container = 0;  // node index
  float start = 0.0f;
  float end = 0.0f;
  float cross_start = 0.0f;
  float cross_end = 0.0f;
  // The container fades its edges while content lies beyond them.
  bool edge_fades = false;
};

// The band of the nearest scrolling ancestor of `node`, as painted so far
// this pass (the walk visits the container before its content); none
// without one.
[[nodiscard]] std::optional<ScrollContainerView> scroll_container_view(
    const RetainedTree& tree, const DisplayList& display_list, std::uint32_t node, bool horizontal);

// How `node` sticks while the sticky switch is on: as the runtime's
// requests name it (to the top, `inset` in), else as its own spec says;
// none for a node that does not stick.
[[nodiscard]] std::optional<StickySpec> sticky_spec_of(const StickyState& sticky,
                                                       const RetainedNode& node);

}  // namespace tarn
