#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

class Runtime;

// What a paint pass reads before it walks the tree.
struct PaintFrameInputs {
  std::vector<NodeTextRange> selection_ranges;
  float physical_width = 0.0f;  // device pixels
  float physical_height = 0.0f;
};

// The atlas pages the glyph records captured by text flights still use,
// as the protect mask of the atlas upkeep: pages above 31 share bit 31.
[[nodiscard]] std::uint32_t flight_page_mask(std::span<const Instance> captured);

// Inserts a wake time into the runtime's sorted deadlines, unless the same
// value is already there.
void insert_wake_deadline(std::vector<double>& deadlines, double at);

// The text context's upkeep for the pass, protecting `pages`; a wake it
// asks for joins the runtime's deadlines in order, once.
void run_text_upkeep(Runtime& rt, std::uint32_t pages);

[[nodiscard]] PaintFrameInputs read_frame_inputs(const Runtime& rt);

}  // namespace tarn
