#pragma once

// Where an anchored element goes: beside its anchor's rectangle on the
// chosen side, flipped to the other side when it does not fit, and kept 8
// points inside the window.

#include <array>

#include "tarn-core/rect.h"
#include "tarn-core/shape.h"

namespace tarn {

struct AnchorSpec;

// Anchored elements keep this far from the window's edges.
inline constexpr float kAnchorMargin = 8.0f;

// A rectangle by its corners: left, top, right, bottom.
using Corners = std::array<float, 4>;

// The element's top-left corner for an anchor rectangle, the element's size
// and the window's logical size.
[[nodiscard]] Point anchored_position(const AnchorSpec& spec, const Corners& anchor, float width,
                                      float height, float window_width, float window_height);

// A scale about a point.
struct ScaleAbout {
  float scale = 1.0f;
  Point origin;
};

// How the paint moves an anchored element from where its frame lies to
// its place beside the anchor as drawn, and grows it with its anchor
// chain's scale from the corner nearest the anchor.
struct AnchoredPaintState {
  Point translation;
  ScaleAbout scale;
  // What the element's children inherit; nothing once a stop is set.
  ScaleAbout inherited;
  bool stop = false;
};

}  // namespace tarn
