#pragma once

#include <cstdint>
#include <vector>

#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

struct PaintCx;

// The first step of a paint pass: the two generations trade places, and
// the current one is emptied with room for at least what the last frame
// held, so a steady frame allocates nothing; its per-node tables are sized
// for the current node count and hold stale rows until the walk writes
// each node's (`clear_node_rows`).
void reset_display_list(const PaintCx& px);

// The rows of a node the walk visits, before the visit writes any: a node
// it leaves early (no frame, hidden, suppressed) keeps these defaults. Its
// keep entry is the keep step's to write, and its paint record the
// visit's: nothing reads the record before the visit sets it, to its
// parent's, or to a root's when the node has no frame, so that a record
// is written once a visit rather than twice.
void clear_node_rows(DisplayList& list, std::uint32_t index);

}  // namespace tarn
