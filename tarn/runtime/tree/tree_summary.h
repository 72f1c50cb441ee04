#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// The features the commit's whole-list passes look for, one bit each: a
// pass whose feature no node has would find nothing.
enum class NodeFeature : std::uint16_t {
  StateTracks = 1 << 0,      // an element leaves a property to a state track
  RevealedSecret = 1 << 1,   // a secure text shown in the clear
  ClockRate = 1 << 2,        // an element scales its looping motion's clock
  Modal = 1 << 3,            // an element declares itself modal
  GrowthList = 1 << 4,       // a list declares row growth
  Loop = 1 << 5,             // an element declares a loop
  TextReveal = 1 << 6,       // a text reveals its words
  Image = 1 << 7,            // a visual shows a picture
  Detached = 1 << 8,         // a leaving node kept in the tree
  ScrollContainer = 1 << 9,  // an element scrolls
  Anchored = 1 << 10,        // an element is placed beside its anchor
  LandingHold = 1 << 11,     // an element holds its content while it lands
  MatchedId = 1 << 12,       // an element declares a matched id
};

struct NodeFeatures {
  std::uint16_t bits = 0;

  [[nodiscard]] bool has(NodeFeature f) const {
    return (bits & static_cast<std::uint16_t>(f)) != 0;
  }
  void add(NodeFeature f) { bits |= static_cast<std::uint16_t>(f); }
  friend bool operator==(const NodeFeatures&, const NodeFeatures&) = default;
};

// What paint and the frame look for in the whole tree every frame,
// gathered once each time the tree changes: a byte set when any node has
// the feature, or the nodes that have it.
struct TreeSummary {
  // Paint composites the node's children as one group.
  bool opacity_groups = false;
  // Paint keeps the node's subtree as a cached layer.
  bool cache_layers = false;
  // The node hears where it was drawn, whether it is seen, or keeps a live
  // rectangle, so layout reads are answered each frame.
  bool layout_observers = false;
  // The node hears changes of the selection, so each change is reported.
  bool selection_listeners = false;
  // The features some node has.
  NodeFeatures features;
  // The nodes the frame's hover styling looks at, those with a layout
  // handler of either kind or a scroll report handler, the scroll
  // containers, the edit fields, the nodes with live bindings and the texts
  // with paragraphs left to shape, in tree order.
  std::vector<std::uint32_t> pointer_styled;
  // The nodes with a layout handler, one list a kind, so that each pass
  // of the layout reports reads only the nodes that hear it.
  std::vector<std::uint32_t> layout_reporters;
  std::vector<std::uint32_t> screen_reporters;
  std::vector<std::uint32_t> scroll_reporters;
  std::vector<std::uint32_t> scroll_containers;
  std::vector<std::uint32_t> edit_fields;
  std::vector<std::uint32_t> live_bound;
  std::vector<std::uint32_t> lazy_texts;
  // The node count the lists were gathered for.
  std::size_t node_count = 0;
  // Counts the gatherings and the text fills between them: the nodes may
  // hold other layouts, handlers or structure whenever it moves on.
  std::uint64_t stamp = 0;

  friend bool operator==(const TreeSummary&, const TreeSummary&) = default;
};

// One of the summary's node lists while the summary was gathered for these
// nodes; a tree never summarised has the nodes passing `has` walked into
// `walked`.
template <class Node, class Has>
std::span<const std::uint32_t> summary_nodes(const TreeSummary& summary,
                                             const std::vector<std::uint32_t>& list,
                                             std::span<const Node> nodes, Has has,
                                             std::vector<std::uint32_t>& walked) {
  if (summary.node_count == nodes.size()) return list;
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (has(nodes[i])) walked.push_back(i);
  return walked;
}

}  // namespace tarn
