/*
 * Turns a FreeType outline into a flat list of transformed segments. FreeType's decomposer calls
 * the four callbacks, which recover the sink from the user pointer, and the sink maps every point
 * before storing it. FreeType reports no contour ends, so an open flag shared by the callbacks
 * decides when a close is stored.
 */
#include "tarn-text/raster/glyph_outline_sink.h"

namespace tarn {

Point GlyphOutlineSink::map(float x, float y) const {
  // With columns (2, 0) and (0, 2) and translation (1, 0), the point (3, 4) is stored as (7, 8).
  return {x * column_x.x + y * column_y.x + translation.x,
          x * column_x.y + y * column_y.y + translation.y};
}

void GlyphOutlineSink::move_to(float x, float y) {
  const Point p = map(x, y);
  segments.push_back({GlyphSegmentKind::Move, {p.x, p.y}});
}

void GlyphOutlineSink::line_to(float x, float y) {
  const Point p = map(x, y);
  segments.push_back({GlyphSegmentKind::Line, {p.x, p.y}});
}

void GlyphOutlineSink::quad_to(float x1, float y1, float x, float y) {
  const Point c = map(x1, y1), p = map(x, y);
  segments.push_back({GlyphSegmentKind::Quad, {c.x, c.y, p.x, p.y}});
}

void GlyphOutlineSink::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  const Point c1 = map(x1, y1), c2 = map(x2, y2), p = map(x, y);
  segments.push_back({GlyphSegmentKind::Cubic, {c1.x, c1.y, c2.x, c2.y, p.x, p.y}});
}

void GlyphOutlineSink::close() {
  segments.push_back({GlyphSegmentKind::Close, {}});
}

namespace {

// A contour is open from its move until the next move or the end.
struct Decomposition {
  GlyphOutlineSink& sink;
  bool open = false;
};

GlyphOutlineSink& sink_of(void* user) {
  return static_cast<Decomposition*>(user)->sink;
}

float coord(FT_Pos v) {
  return static_cast<float>(v);
}

int move_to(const FT_Vector* to, void* user) {
  Decomposition& d = *static_cast<Decomposition*>(user);
  // A new move is the one sign that the previous contour ended, so its close goes in first.
  if (d.open) d.sink.close();
  d.sink.move_to(coord(to->x), coord(to->y));
  d.open = true;
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  sink_of(user).line_to(coord(to->x), coord(to->y));
  return 0;
}

int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  sink_of(user).quad_to(coord(c->x), coord(c->y), coord(to->x), coord(to->y));
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  sink_of(user).curve_to(coord(c1->x), coord(c1->y), coord(c2->x), coord(c2->y), coord(to->x),
                         coord(to->y));
  return 0;
}

}  // namespace

bool draw_outline(const FT_Outline& outline, GlyphOutlineSink& sink) {
  // The two zeros are FreeType's shift and delta: coordinates arrive unchanged. A callback
  // returning nonzero would stop the walk.
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  Decomposition d{sink};
  // FreeType's decomposer takes a mutable outline but does not change it.
  if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &d) != 0) return false;
  // No move follows the last contour, so it is closed here. After a refusal the sink keeps the
  // segments stored so far.
  if (d.open) sink.close();
  return true;
}

}  // namespace tarn
