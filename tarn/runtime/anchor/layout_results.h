#pragma once

// Reading a finished layout back into the node list, and where a node is
// drawn once scrolling and anchoring moved it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/runtime/anchor/placement.h"

namespace tarn {

struct RetainedNode;
struct WindowMetrics;
class LayoutStore;
class ScrollTable;

// The insets the nodes hold as a read-back starts: any (an earlier
// read-back's, or what their records brought), or all +0, as nodes made
// afresh that no read-back reached yet hold them.
enum class HeldInsets : std::uint8_t { Any, Zero };

// What the read-back places anchored elements against, and what the
// nodes hold before it.
struct ReadBackContext {
  const ScrollTable* scrolls = nullptr;  // none: no container has scrolled
  float window_width = 0.0f;             // logical points
  float window_height = 0.0f;
  HeldInsets held = HeldInsets::Any;
};

// Brings every node's position, size and insets from its layout node into
// window points: children of a right-to-left parent are mirrored unless
// they keep their place, and anchored elements go beside their target as
// it is drawn (all zeros when no earlier node has the target's key). Only
// the boxes the store marks written, and the nodes below them or anchored,
// are read again: every other node holds the boxes it was given before.
// `anchored` lists the nodes with an anchor, the root aside, in index
// order, so that no other node's anchor is read: a pass over a list larger
// than a core's cache pays for each line of a node it touches.
void apply_layout_results(const ReadBackContext& cx, const LayoutStore& store,
                          std::span<RetainedNode> nodes, std::span<const std::uint32_t> anchored);

// The nodes a read-back may have given new boxes: those it entered, in
// index order, and every node from `rest_from` on. Any other node holds
// the boxes it held before.
struct ReadBackReach {
  std::vector<std::uint32_t> entered;
  std::uint32_t rest_from = 0;
};

// The same read-back for a commit whose flatten marked written only nodes
// whose parents it marked too (what it left unwritten it carried whole),
// given the nodes it must reach besides: each anchored node and each node
// whose box the layout wrote, in index order (more do no harm). It walks
// down the layout tree only towards those nodes and below the nodes that
// moved, so that subtrees nothing touched cost nothing; each node comes out
// as the read-back above leaves it. Answers which nodes it reached.
ReadBackReach apply_layout_results(const ReadBackContext& cx, const LayoutStore& store,
                                   std::span<RetainedNode> nodes,
                                   std::span<const std::uint32_t> anchored,
                                   std::span<const std::uint32_t> to_reach);

// The anchor target of the node at `index`: the first earlier node with the
// anchor's key. None for the root, a node without an anchor, or no match.
[[nodiscard]] std::optional<std::size_t> anchor_target(std::span<const RetainedNode> nodes,
                                                       std::size_t index);

// How far anchoring moves the node from where it was laid out: its
// nearest anchored ancestor (or itself) placed beside its target as drawn
// with `scrolls`; nothing without an anchored ancestor or a target.
[[nodiscard]] Point anchor_offset(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                                  std::size_t index, float window_width, float window_height);

// How far scrolling and anchoring move the node from its laid rectangle
// as it is drawn. It follows from the node's ancestors alone, unless the
// node is anchored: every child of one parent that is not anchored, the
// root aside, moves alike.
[[nodiscard]] Point drawn_shift(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                                std::size_t index, float window_width, float window_height);

// Where the node is drawn, in window points: its laid rectangle less the
// offsets of the containers it scrolls with, and beside its anchor's drawn
// rectangle when it or an ancestor is anchored.
[[nodiscard]] Corners node_visual_rect(std::span<const RetainedNode> nodes,
                                       const ScrollTable* scrolls, std::size_t index,
                                       float window_width, float window_height);

// The node's rectangle: in content coordinates, or with `window` the
// scroll offsets of its containers taken off.
[[nodiscard]] Rect node_rect_in(const ScrollTable& states, const WindowMetrics& metrics,
                                std::span<const RetainedNode> nodes, std::uint32_t index,
                                bool window);

}  // namespace tarn
