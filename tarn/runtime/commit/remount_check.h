#pragma once

// Whether a frame may take the remount's short road: the tree and every
// virtual list must be as the remount left them or the last full build
// made them, so that moving rows alone gives the frame the view would give.

#include <cstdint>
#include <span>

#include "tarn/runtime/motion/presence_map.h"

namespace tarn {

struct RetainedTree;
class VirtualListTable;

namespace commit {

// What rules the remount out before any list is looked at.
struct RemountFlags {
  // Some retained content must be built afresh.
  bool fresh_content = false;
  // The runtime asked for the next commit to be a full build.
  bool full_build = false;
};

using PresenceTable = PresenceMap;

// True when every list can be remounted: each has a row builder whose count
// is its own, a window, its stack and viewport in the tree under their own
// paths, neither of them coming or going, and no list inside it; and no
// node of the tree is a record a commit took over and left behind, or one
// leaving.
[[nodiscard]] bool remount_path_allowed(const VirtualListTable& lists, const RetainedTree& tree,
                                        const PresenceTable& presence, RemountFlags flags);

}  // namespace commit
}  // namespace tarn
