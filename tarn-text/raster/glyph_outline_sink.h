#pragma once

// The receiver a font reader draws a glyph outline into: every command is
// stored as one transformed segment, unmerged and unflattened.

#include <cstdint>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn-text/outline/freetype.h"

namespace tarn {

// Kinds differ from the icon path's: here 2 is the cubic and 3 the
// quadratic.
enum class GlyphSegmentKind : uint32_t { Move = 0, Line = 1, Cubic = 2, Quad = 3, Close = 4 };

// Points by kind: move and line (x, y); cubic (x1, y1, x2, y2, x, y);
// quadratic (x1, y1, x, y); close none. Unused values stay 0.
struct GlyphSegment {
  GlyphSegmentKind kind = GlyphSegmentKind::Move;
  float v[6] = {0, 0, 0, 0, 0, 0};
};

struct GlyphOutlineSink {
  std::vector<GlyphSegment> segments;
  // A point (x, y) is stored as x·column_x + y·column_y + translation.
  Point column_x{1, 0};
  Point column_y{0, 1};
  Point translation{0, 0};

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float x1, float y1, float x, float y);
  void curve_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();

 private:
  [[nodiscard]] Point map(float x, float y) const;
};

// Draws every contour of the outline (its own units) into the sink, each
// ended by a close; false when FreeType refuses the outline.
bool draw_outline(const FT_Outline& outline, GlyphOutlineSink& sink);

}  // namespace tarn
