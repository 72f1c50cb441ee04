#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/paint/records/glyph_run_cache.h"
#include "tarn/runtime/paint/records/link_states.h"
#include "tarn/runtime/paint/records/paragraph_bands.h"
#include "tarn/runtime/paint/records/scaled_texts.h"

namespace tarn {

// When an animated picture on screen shows its next frame: on the
// runtime's frame clock, and on the picture's own clock.
struct ImageWake {
  double due = 0.0;
  double next_frame = 0.0;

  friend bool operator==(const ImageWake&, const ImageWake&) = default;
};

// What content paint keeps on the runtime across nodes and frames.
struct ContentPaintState {
  GlyphRunCache glyph_runs;
  // The band of its own units each paragraph-list text painted last.
  ParagraphBands visible_bands;
  ScaledTexts scaled_texts;
  // A node drew at a quantised raster scale this frame.
  bool raster_flag = false;
  // Paragraph layout for the visible band ran out of time.
  bool layout_pending = false;
  std::vector<GlyphQuad> quads;  // scratch of one emission
  // Scratch of a flight's new text, before it is moved to the flight.
  std::vector<Instance> flight_glyphs;
  // The sideways shifts of single-line fields.
  FieldScrollMemory field_scroll;
  // The texts whose links are hovered, pressed or focused, set by the frame
  // before it paints.
  std::vector<ShownLinks> shown_links;
  // An animated picture was drawn this frame, and the earliest next frame
  // of those drawn.
  bool animated_image_on_screen = false;
  std::optional<ImageWake> image_wake;
};

}  // namespace tarn
