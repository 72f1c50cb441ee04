#pragma once

namespace tarn {

// What paint and the frame look for in the whole tree every frame,
// gathered once each time the tree changes: a byte set when any node has
// the feature.
struct TreeSummary {
  // Paint composites the node's children as one group.
  bool opacity_groups = false;
  // Paint keeps the node's subtree as a cached layer.
  bool cache_layers = false;
  // The node hears where it was drawn, whether it is seen, or keeps a live
  // rectangle, so layout reads are answered each frame.
  bool layout_observers = false;

  friend bool operator==(const TreeSummary&, const TreeSummary&) = default;
};

}  // namespace tarn
