#pragma once

// Lays one root of the layout store out at the window's size and brings
// the results into the frame's node list: aspect-fitted elements shrink to
// the largest box of their aspect that fits, anchored elements that fit on
// neither side of their anchor are limited to the larger side, and every
// text is laid out at its final width.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/commit/laid_texts.h"
#include "tarn/runtime/commit/run_shape.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

class LayoutStore;
class ScrollTable;
class TextContext;

namespace commit {
struct CarriedTexts;
}

struct RelayoutMetrics {
  float width = 0.0f;  // window points
  float height = 0.0f;
  float scale = 1.0f;
  // The view's height follows its content: laid out at max-content.
  bool fit_height = false;
  // The offsets anchored elements follow their targets by; none: unscrolled.
  const ScrollTable* scrolls = nullptr;
};

// The indexes, ascending, of the laid-out list's nodes that a later pass
// over carried runs must look at one by one, found in the relayout's own
// pass over the list.
struct RelayoutVisits {
  // Anchored or aspect-fitted: placed after layout, not where it put them.
  std::vector<std::uint32_t> placed_after_layout;
  std::vector<std::uint32_t> texts;
  // With the runs carried as their old nodes stood: the nodes the
  // read-backs may have given new boxes. Every other node of a carried run
  // still holds its old node's id and boxes.
  std::optional<ReadBackReach> read_again;
  // What the lay-out of the texts at their final widths did.
  commit::LaidTexts laid;
  // Whether this was the first lay-out since the apply before the commit,
  // so that `laid` lists every text any lay-out wrote since: a later pass
  // or build of the same commit may have written texts this one found
  // laid out already, and does not list them.
  bool first_since_apply = false;
};

// The nodes the steps after a layout look at: few nodes have an aspect
// hint or an anchor, and only texts are laid out again, so one pass over
// the list finds them all rather than one pass a step.
struct ListVisits {
  std::vector<std::uint32_t> aspect_fitted;
  // The read-back's list: the nodes with an anchor, the root aside.
  std::vector<std::uint32_t> anchored;
  std::vector<std::uint32_t> side_limited;
  std::vector<std::uint32_t> texts;
  // The aspect-fitted and anchored nodes, the root with them.
  std::vector<std::uint32_t> placed_after_layout;
};

// Whether the relayout's pass over the list looks at the node: a text, or
// a node placed after layout.
[[nodiscard]] bool relayout_visits(const RetainedNode& node);

// Whether the node shrinks to the largest box of its aspect that fits.
[[nodiscard]] inline bool aspect_fitted(const RetainedNode& node) {
  return node.semantic_record && (*node.semantic_record)->alternate;
}

// Notes node `i` of the list in its visits, as the pass over the list
// does. A walk that makes a list's nodes in index order notes each one as
// it makes it, and the list needs no pass. Inline: a call a node cost
// the walk about what the pass does.
inline void note_list_visit(ListVisits& visits, const RetainedNode& node, std::uint32_t i) {
  const bool fitted = aspect_fitted(node);
  if (fitted) visits.aspect_fitted.push_back(i);
  const AnchorSpec* anchor = node.anchor();
  if (i > 0 && anchor) {
    visits.anchored.push_back(i);
    if (anchor->setting == 1) visits.side_limited.push_back(i);
  }
  if (fitted || anchor) visits.placed_after_layout.push_back(i);
  if (node.text) visits.texts.push_back(i);
}

// The shape of a run as its records stand.
[[nodiscard]] commit::RunShape run_shape(std::span<const RetainedNode> run);

// The visits of the list; of the runs in `shaped`, ascending by start, only
// the records their shapes name are read.
[[nodiscard]] ListVisits find_list_visits(std::span<const RetainedNode> nodes,
                                          std::span<const commit::CarriedRun> shaped = {});

// How the list's carried runs came in: as their old nodes stood, or
// changed in ways the relayout cannot tell.
enum class RunsCarried : std::uint8_t { Changed, AsOld };

// How the flatten made the list's nodes: each one afresh, from nothing (no
// old list to take records, boxes or runs from, and no spare node to build
// over), so that every node holds a fresh node's boxes; or otherwise.
enum class NodesMade : std::uint8_t { Otherwise, Afresh };

RelayoutVisits relayout_root(const RelayoutMetrics& metrics, TextContext& text, LayoutStore& store,
                             std::uint32_t root, std::vector<RetainedNode>& nodes);

// The relayout of a list whose visits were found already, as
// `find_list_visits` finds them. With runs carried as their old nodes
// stood, `texts` may vouch for their texts (`lay_out_texts`); over nodes
// made afresh, the first read-back writes only the insets a layout gave.
RelayoutVisits relayout_root(const RelayoutMetrics& metrics, TextContext& text, LayoutStore& store,
                             std::uint32_t root, std::vector<RetainedNode>& nodes,
                             RunsCarried carried, NodesMade made, ListVisits visits,
                             const commit::CarriedTexts* texts = nullptr);

}  // namespace tarn
