#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-text/atlas/glyph_quad.h"
#include "tarn/runtime/paint/content/glyph_runs.h"
#include "tarn/runtime/paint/content/text_filling.h"

namespace tarn {

// What content paint keeps on the runtime across nodes and frames.
struct ContentPaintState {
  GlyphRunCache glyph_runs;
  // Streamed texts by node id, written by the commit.
  std::unordered_map<std::uint64_t, TextFilling, base::FxIdHash> text_fillings;
  // The band of its own units each paragraph-list text painted last, by
  // node id, for the paragraph layout that runs outside paint.
  std::unordered_map<std::uint64_t, std::pair<float, float>, base::FxIdHash> visible_bands;
  // A node drew at a quantised raster scale this frame.
  bool raster_flag = false;
  // Paragraph layout for the visible band ran out of time.
  bool layout_pending = false;
  std::vector<GlyphQuad> quads;  // scratch of one emission
};

}  // namespace tarn
