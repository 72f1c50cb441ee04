#pragma once

#include <vector>

#include "platform/flexgrid/layout.h"

namespace flexgrid {

// The children a flex or grid container sets apart from its items: those
// with display none, laid out hidden so their subtrees clear, and the
// absolutely positioned ones, handed up to their containing block.
struct OutOfFlowChildren {
  std::vector<NodeId> hidden;
  std::vector<NodeId> absolute;

  // Files an out-of-flow child; false for a child that takes part in the
  // container's own layout.
  bool take(NodeId child, const BoxStyle& style) {
    if (style.display == Display::None) {
      hidden.push_back(child);
      return true;
    }
    if (style.position == Position::Absolute) {
      absolute.push_back(child);
      return true;
    }
    return false;
  }

  void lay_out_hidden(LayoutTree& tree) const {
    LayoutRequest request;
    request.mode = RunMode::Hidden;
    for (NodeId child : hidden)
      tree.layout_child(child, request);
  }
};

}  // namespace flexgrid
