#pragma once

#include "base/change_list.h"
#include "tarn-motion/ids.h"

namespace tarn {

// The owners whose drawn values may have changed since the reader last
// cleared the list: a track opened, written, moved or let go, a frame
// record written or dropped. A reader that asks a per-node question every
// frame asks it again only of these. While the list has not been cleared,
// or once it outgrows its limit, every owner counts as changed. Past 4096
// notes a reader's per-node answers cost less than looking the owners up,
// and the list stops growing in a process that never reads it.
using OwnerChanges = base::ChangeList<NodeId, 4096>;

}  // namespace tarn
