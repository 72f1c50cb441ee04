#pragma once

#include <cstdint>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/keep_entry.h"
#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

// The rows a visit would write for one node of a subtree drawn far out of
// view, worked out before any of the subtree's rows is written.
struct FarNodeRows {
  PaintRecord record;
  Vec4 edges;  // device pixels
};

// What the walk notes of the runs of nodes it passes over far out of view.
// A scroll frame passes over most of a long list: the storage is kept
// between passes, as a table that is taken afresh would fault in its pages
// again every frame.
struct FarRuns {
  // The rows worked out beside the list while it holds last pass's rows
  // in place.
  std::vector<FarNodeRows> rows;
  // The declared bits of the nodes passed over, from the first on, as
  // their entries take them.
  std::vector<std::uint8_t> declared;
  // Where in the drawn list each run lies, in drawing order, and the
  // opacity each node of the runs is drawn with, in the same order: the
  // painted table takes them from here rather than from records long out
  // of the cache.
  std::vector<KeepRange> drawn;
  std::vector<float> opacity;

  // Empty, its storage kept.
  void clear() {
    rows.clear();
    declared.clear();
    drawn.clear();
    opacity.clear();
  }
};

}  // namespace tarn
