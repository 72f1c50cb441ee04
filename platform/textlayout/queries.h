#pragma once

#include <cstdint>
#include <vector>

#include "platform/textlayout/layout.h"

namespace textlayout {

// A position between characters; `upstream` binds it to the character
// before it (the end of a line rather than the start of the next).
struct Cursor {
  uint32_t index = 0;
  bool upstream = false;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Rect&) const = default;
};

struct CaretGeometry {
  float x = 0;
  float top = 0;
  float bottom = 0;
  uint32_t line = 0;
};

// One cluster as placed on its line, in visual order.
struct PlacedCluster {
  uint32_t cluster = 0;
  float x = 0;  // left edge, layout coordinates
  float advance = 0;
  bool rtl = false;
};

// The clusters of a line in visual order with their positions.
std::vector<PlacedCluster> placed_clusters(const Layout& layout, uint32_t line);

// The line holding the cursor (the last line for the text's end).
uint32_t line_of(const Layout& layout, Cursor cursor);

// The cursor nearest to a point: the line under y (clamped), then the
// cluster half under x.
Cursor hit_test(const Layout& layout, float x, float y);

// Where a caret at the cursor stands.
CaretGeometry caret_geometry(const Layout& layout, Cursor cursor);

// Rectangles covering the byte range, one or more per line, visual order.
std::vector<Rect> selection_rects(const Layout& layout, uint32_t start, uint32_t end);

}  // namespace textlayout
