#pragma once

#include <optional>

#include "tarn/runtime/layout_read/layout_events.h"
#include "tarn/runtime/layout_read/layout_read.h"

namespace tarn {

// The layout reads the next build sees, and the layout events: what each
// pass last reported, a scrolled viewport's band and whether a node
// observes where it is drawn.
struct LayoutReadRecord {
  LayoutReadTable layout_reads;
  LayoutEventMemory layout_events;
  std::optional<ViewportBand> viewport_band;
  bool layout_observer = false;
};

}  // namespace tarn
