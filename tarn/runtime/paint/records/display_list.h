#pragma once

#include <cstdint>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/keep_entry.h"
#include "tarn/runtime/paint/records/node_rows.h"
#include "tarn/runtime/paint/records/paint_record.h"
#include "tarn/runtime/paint/records/turn.h"

namespace tarn {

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

}  // namespace tarn
