#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

struct PaintCx;

// What a paint pass reads before it walks the tree.
struct PaintFrameInputs {
  std::vector<NodeTextRange> selection_ranges;
  float physical_width = 0.0f;  // device pixels
  float physical_height = 0.0f;
  // Per node: 1 when a child is drawn partly transparent under a node that
  // groups such children; empty when no node groups them.
  std::vector<std::uint8_t> opacity_group;
};

// What `opacity_group` holds for the tree as it is now.
[[nodiscard]] std::vector<std::uint8_t> opacity_groups(const PaintCx& px);

// The atlas pages the glyph records captured by text flights still use,
// as the protect mask of the atlas upkeep: pages above 31 share bit 31.
[[nodiscard]] std::uint32_t flight_page_mask(std::span<const Instance> captured);

// Inserts a wake time into the runtime's sorted deadlines, unless the same
// value is already there.
void insert_wake_deadline(std::vector<double>& deadlines, double at);

// The text context's upkeep, once per painted frame however often the
// frame paints: it protects the atlas pages the text flights' old glyphs
// still sample, and a wake it asks for joins the deadlines in order, once.
void frame_text_upkeep(const PaintCx& px);

[[nodiscard]] PaintFrameInputs read_frame_inputs(const PaintCx& px);

}  // namespace tarn
