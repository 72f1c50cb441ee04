#pragma once

// What the layout events last reported of each node, so that a pass queues
// an event only for a node that moved past half a point since.

#include <cstdint>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-core/rect.h"

namespace tarn {

// A painted rectangle at rest, and the laid rectangle as its ancestors'
// scales show it: a change of the painted one alone means it was moved
// (scrolled, anchored) rather than laid out anew.
struct DrawnLayout {
  Rect painted;
  Rect signature;
};

// Each memory holds exactly the nodes its last pass examined, so a node
// that leaves and comes back reports again as new.
struct LayoutEventMemory {
  std::unordered_map<std::uint64_t, Rect, base::FxIdHash> layout;
  std::unordered_map<std::uint64_t, Rect, base::FxIdHash> screen;
  std::unordered_map<std::uint64_t, DrawnLayout, base::FxIdHash> drawn;
  std::unordered_map<std::uint64_t, bool, base::FxIdHash> visible;
};

// The part of the content a scrolled viewport shows: its top edge, how far
// it is scrolled, and its height (0: the window's).
struct ViewportBand {
  float top = 0.0f;
  float offset = 0.0f;
  float height = 0.0f;
};

}  // namespace tarn
