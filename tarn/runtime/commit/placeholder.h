#pragma once

#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {

// Makes the fresh node `p` what a carried node leaves in the previous
// list: `from`'s parent link, id and layout values, marked taken, and
// nothing else. Inline: a carry makes one a node, and a fresh node's own
// stores to these fields then merge with these.
inline void fill_placeholder(RetainedNode& p, const RetainedNode& from) {
  p.parent = from.parent;
  p.node_id = from.node_id;
  p.layout_index = from.layout_index;
  p.laid_rect = from.laid_rect;
  p.local_pos = from.local_pos;
  p.size = from.size;
  p.insets = from.insets;
  p.reversed_x = from.reversed_x;
  p.spring_duration = from.spring_duration;
  p.spring_bounce = from.spring_bounce;
  p.rtl = from.rtl;
  p.direction_set = from.direction_set;
  p.taken = 1;
}

}  // namespace tarn::commit
