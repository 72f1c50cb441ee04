#pragma once

#include <cstdint>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/keep.h"
#include "tarn/runtime/paint/node_rows.h"
#include "tarn/runtime/paint/paint_record.h"
#include "tarn/runtime/paint/turn.h"

namespace tarn {

struct PaintCx;

// How much of a glyph-atlas page a frame's text covers.
struct GlyphPageUse {
  uint16_t page = 0;
  uint32_t area = 0;  // texels

  friend bool operator==(const GlyphPageUse&, const GlyphPageUse&) = default;
};

// What a frame's paint produces for the renderers: its drawing records,
// back to front, the lists that run beside them, and the per-node tables
// the next pass copies kept subtrees from. The runtime holds two, this
// frame's and last frame's.
struct DisplayList {
  std::vector<Instance> instances;
  // The spring node moving each record, parallel to `instances` while the
  // runtime tags owners.
  std::vector<uint32_t> spring_ids;
  // Native surfaces drawn between the records.
  std::vector<SurfacePlacement> surfaces;
  std::vector<GlyphPageUse> glyph_pages;
  // The nodes drawn, in drawing order.
  std::vector<std::uint32_t> drawn;
  // The rotations of turned nodes; a paint record's rotation index counts
  // from 1 into it.
  std::vector<Turn> turns;

  // Per node, by node index.
  NodeRows<PaintRecord> records;
  std::vector<Vec4> painted_bounds;  // x, y, width, height in logical units
  std::vector<float> paint_scales;
  std::vector<std::uint8_t> in_view;
  NodeRows<KeepEntry> keep;
};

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
