/*
 * Paints a COLR glyph by walking its paint graph and issuing clip, transform, layer and fill calls
 * to a canvas. The entry point checks the tables, opens the face at the given variation
 * coordinates, sizes the canvas from the glyph's bounds and sets up the mapping from font units to
 * pixels. The walk then recurses from the root paint, with each push on the canvas matched by a
 * pop once the child is done. An error ends the walk at once with those pushes still in place, and
 * the canvas is then dropped.
 */
#include "tarn-text/raster/colr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/outline/freetype.h"
#include "tarn-text/raster/colr_canvas.h"
#include "tarn-text/raster/colr_table.h"

#include FT_ADVANCES_H

namespace tarn {
namespace {

// These minimum sizes are tested before any field is read, which is what allows the unchecked read
// of the units per em.
constexpr size_t kMinColr = 14;
constexpr size_t kMinHead = 54;
constexpr double kMaxCanvas = 1024;

// The canvas looks colours up in ascending offset order. The sort is stable so that stops sharing
// an offset keep their table order, and a hard colour edge its two sides.
std::vector<ColrStop> sorted(std::vector<ColrStop> stops) {
  std::stable_sort(stops.begin(), stops.end(),
                   [](const ColrStop& a, const ColrStop& b) { return a.offset < b.offset; });
  return stops;
}

// The gradient line runs from p0 along the normal of p0→p2 as far as p1
// reaches along it (OpenType COLR, PaintLinearGradient).
ColrLinear linear_brush(const ColrPaintLinear& g) {
  // With p0 = (0,0), p2 = (0,10) and p1 = (5,5), the normal is (-10,0), k is -0.5 and p1 moves to
  // (5,0). When p2 equals p0 there is no normal and p1 stays.
  const float nx = -(g.p2.y - g.p0.y), ny = g.p2.x - g.p0.x;
  const float n2 = nx * nx + ny * ny;
  Point p1 = g.p1;
  if (n2 > 0) {
    const float k = ((g.p1.x - g.p0.x) * nx + (g.p1.y - g.p0.y) * ny) / n2;
    p1 = {g.p0.x + k * nx, g.p0.y + k * ny};
  }
  return {g.extend, g.p0, p1, sorted(g.stops)};
}

// The painter measures angles from the positive x axis towards negative y
// of the brush space (font units, y up), that is clockwise; the table's run
// counter-clockwise, so both ends are mirrored.
ColrSweep sweep_brush(const ColrPaintSweep& g) {
  return {g.extend, g.center, 360.0f - g.start_angle, 360.0f - g.end_angle, sorted(g.stops)};
}

// Holds the state of one walk. Table and canvas are borrowed and must outlive it.
class Walker {
 public:
  Walker(const ColrTable& table, ColrCanvas& canvas) : table_(table), canvas_(canvas) {}

  base::Result<void> glyph(uint32_t glyph) {
    // A version 1 graph wins over version 0 layers. Those are painted in record order, each over
    // the ones before, with full alpha on top of the palette's own.
    if (const std::optional<uint32_t> root = table_.base_paint(glyph))
      return colr_glyph(glyph, *root);
    const std::vector<ColrLayerRecord> layers = table_.layers_v0(glyph);
    if (layers.empty()) return base::err("not a colour glyph");
    for (const ColrLayerRecord& layer : layers)
      canvas_.fill_glyph(layer.glyph, std::nullopt, ColrSolid{layer.palette_index, 1.0f});
    return {};
  }

 private:
  base::Result<void> colr_glyph(uint32_t glyph, uint32_t root) {
    // The clip box is pushed under the transform in force, so a glyph referenced from another
    // graph has its box moved along with it.
    const std::optional<ColrBox> box = table_.clip_box(glyph);
    if (box) canvas_.push_box_clip(box->x_min, box->y_min, box->x_max, box->y_max);
    TRY(walk(root));
    if (box) canvas_.pop_clip();
    return {};
  }

  // Checks run before a paint is drawn. Only the current path is searched for a cycle, so two
  // branches may share a paint, though each visit counts towards the total. Pixel work is compared
  // between paints, so the last operation may overshoot the cap.
  base::Result<void> enter(uint32_t offset) {
    if (active_.size() >= kColrMaxDepth) return base::err("paint graph nests too deep");
    if (std::find(active_.begin(), active_.end(), offset) != active_.end())
      return base::err("paint graph has a cycle");
    if (++visited_ > kColrMaxPaints) return base::err("paint graph is too large");
    if (canvas_.pixel_work() > kColrMaxPixelWork) return base::err("paint graph takes too long");
    return {};
  }

  base::Result<void> walk(uint32_t offset) {
    TRY(enter(offset));
    const ColrPaint paint = TRY(table_.paint(offset));
    // The offset stays on the path while its children are walked and leaves it afterwards; without
    // the pop, a sibling using the same paint would look like a cycle.
    active_.push_back(offset);
    TRY(std::visit([this](const auto& p) { return visit(p); }, paint));
    active_.pop_back();
    return {};
  }

  base::Result<void> visit(const ColrPaintLayers& p) {
    for (uint32_t i = 0; i < p.count; ++i)
      TRY(walk(TRY(table_.layer_paint(p.first + i))));
    return {};
  }

  base::Result<void> visit(const ColrSolid& p) { return fill(p); }
  base::Result<void> visit(const ColrPaintLinear& p) { return fill(linear_brush(p)); }
  base::Result<void> visit(const ColrRadial& p) {
    ColrRadial brush = p;
    brush.stops = sorted(p.stops);
    return fill(brush);
  }
  base::Result<void> visit(const ColrPaintSweep& p) { return fill(sweep_brush(p)); }

  // A brush met outside a glyph paint covers the whole current clip.
  base::Result<void> fill(const ColrBrush& brush) {
    canvas_.fill(brush);
    return {};
  }

  base::Result<void> visit(const ColrPaintGlyph& p) {
    // A child that is a plain brush is painted through the outline in one call, with the same
    // result as pushing a clip, filling and popping it.
    if (std::optional<ColrBrush> brush = TRY(brush_at(p.child))) {
      canvas_.fill_glyph(p.glyph, std::nullopt, *brush);
      return {};
    }
    canvas_.push_glyph_clip(p.glyph);
    TRY(walk(p.child));
    canvas_.pop_clip();
    return {};
  }

  // The brush a glyph is filled with directly, when the child is one.
  base::Result<std::optional<ColrBrush>> brush_at(uint32_t offset) {
    const ColrPaint paint = TRY(table_.paint(offset));
    std::optional<ColrBrush> brush;
    if (const auto* s = std::get_if<ColrSolid>(&paint)) brush = *s;
    if (const auto* l = std::get_if<ColrPaintLinear>(&paint)) brush = linear_brush(*l);
    if (const auto* r = std::get_if<ColrRadial>(&paint))
      brush = ColrRadial{r->extend, r->c0, r->r0, r->c1, r->r1, sorted(r->stops)};
    if (const auto* w = std::get_if<ColrPaintSweep>(&paint)) brush = sweep_brush(*w);
    // A brush taken by this shortcut never passes through walk, so it is counted here. Other kinds
    // are left to walk, which would otherwise count them twice. As a leaf it needs no place on the
    // path.
    if (brush) TRY(enter(offset));
    return brush;
  }

  // The canvas never holds a cached glyph, so a referenced colour glyph is
  // always painted from its own graph.
  base::Result<void> visit(const ColrPaintColrGlyph& p) {
    const std::optional<uint32_t> root = table_.base_paint(p.glyph);
    // A reference to a glyph without a graph draws nothing and is not an error. One that leads
    // back to a glyph being painted is caught by walk, as its root is already on the path.
    if (!root) return {};
    return colr_glyph(p.glyph, *root);
  }

  base::Result<void> visit(const ColrPaintTransform& p) {
    canvas_.push_transform(p.transform);
    TRY(walk(p.child));
    canvas_.pop_transform();
    return {};
  }

  base::Result<void> visit(const ColrPaintComposite& p) {
    // The 1 allows for the canvas itself, and two layers are about to be pushed: a count of 7
    // gives 9 and passes, 8 gives 10 and fails.
    if (canvas_.layer_count() + 2 > 1 + kColrMaxLayers) return base::err("layers nest too deep");
    // The outer layer isolates the pair, so that the composite mode acts on this backdrop alone
    // and not on what was painted earlier. The finished result then goes over the rest.
    canvas_.push_layer(static_cast<uint8_t>(CompositeMode::SourceOver));
    TRY(walk(p.backdrop));
    canvas_.push_layer(p.mode);
    TRY(walk(p.source));
    canvas_.pop_layer_with_mode(p.mode);
    canvas_.pop_layer();
    return {};
  }

  const ColrTable& table_;
  ColrCanvas& canvas_;
  // Offsets of the paints from the root down to the current one.
  std::vector<uint32_t> active_;
  uint32_t visited_ = 0;
};

// Palette 0 of the CPAL table; empty when the table is absent or short.
ColrPalette palette_zero(std::span<const uint8_t> font, uint32_t face) {
  const std::optional<std::span<const uint8_t>> cpal = find_table(font, face, tag_of("CPAL"));
  if (!cpal) return {};
  const std::optional<uint16_t> palettes = read_u16(*cpal, 4), count = read_u16(*cpal, 6);
  const std::optional<uint32_t> records = read_u32(*cpal, 8);
  const std::optional<uint16_t> first = read_u16(*cpal, 12);
  if (!palettes || *palettes == 0 || !count || !records || !first) return {};
  // Summed in 64 bits, as a large offset could wrap in 32. Each colour record takes four bytes.
  const uint64_t end = uint64_t{*records} + uint64_t{*count} * 4;
  if (end > cpal->size()) return {};
  return {
      std::vector<uint8_t>(cpal->begin() + *records, cpal->begin() + static_cast<ptrdiff_t>(end)),
      *first};
}

// Pixels relative to the pen and the baseline, with y up.
struct Bounds {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

std::optional<Bounds> glyph_bounds(const ColrTable& table, FT_Face face, uint32_t glyph,
                                   double size, double upem) {
  if (const std::optional<ColrBox> box = table.clip_box(glyph); box && table.base_paint(glyph)) {
    return Bounds{box->x_min * size / upem, box->y_min * size / upem, box->x_max * size / upem,
                  box->y_max * size / upem};
  }
  // Without a usable clip box the extent is estimated: the advance wide, from a quarter em below
  // the baseline to one em above. Size 32 with an advance of 1200 in 1000 units gives x 0..38.4
  // and y -8..32, so canvas_of makes 39 by 40 pixels.
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0 || advance <= 0)
    return std::nullopt;
  return Bounds{0, -0.25 * size, static_cast<double>(advance) * size / upem, size};
}

struct Canvas {
  int32_t left = 0, top = 0;
  uint32_t width = 0, height = 0;
};

std::optional<Canvas> canvas_of(const Bounds& b) {
  const double left = std::floor(b.x_min), top = std::ceil(b.y_max);
  const double width = std::max(std::ceil(b.x_max) - left, 0.0);
  const double height = std::max(top - std::floor(b.y_min), 0.0);
  // Written as a negated test so that NaN bounds are refused too.
  if (!(width > 0 && width <= kMaxCanvas && height > 0 && height <= kMaxCanvas))
    return std::nullopt;
  if (!(std::fabs(left) < 1e9 && std::fabs(top) < 1e9)) return std::nullopt;
  return Canvas{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<uint32_t>(width),
                static_cast<uint32_t>(height)};
}

// Loaded unscaled, in font units, since the canvas transform does the scaling.
bool glyph_outline(FT_Face face, uint32_t glyph, GlyphOutlineSink& sink) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  return draw_outline(face->glyph->outline, sink);
}

}  // namespace

base::Result<void> walk_colr_glyph(const ColrTable& table, uint32_t glyph, ColrCanvas& canvas) {
  // Each call starts with fresh counts, but pixel work is kept by the canvas and adds up over
  // calls.
  return Walker(table, canvas).glyph(glyph);
}

std::optional<ColorGlyphImage> rasterise_colour_glyph(std::span<const uint8_t> font,
                                                      uint32_t face_index, uint32_t glyph,
                                                      float size, std::span<const int16_t> coords) {
  const std::optional<uint32_t> face_at = face_offset(font, face_index);
  if (!face_at || glyph > 0xFFFF || !(size > 0) || !std::isfinite(size)) return std::nullopt;
  const std::optional<std::span<const uint8_t>> colr = find_table(font, *face_at, tag_of("COLR"));
  const std::optional<std::span<const uint8_t>> head = find_table(font, *face_at, tag_of("head"));
  if (!colr || colr->size() < kMinColr || !head || head->size() < kMinHead) return std::nullopt;
  const uint16_t upem = *read_u16(*head, 18);
  const std::optional<ColrTable> table = ColrTable::read(*colr);
  if (upem == 0 || !table) return std::nullopt;
  if (!table->base_paint(glyph) && table->layers_v0(glyph).empty()) return std::nullopt;

  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  const std::vector<uint16_t> ucoords(coords.begin(), coords.end());
  const freetype::Face face = freetype::open_face(lib, font, face_index, ucoords, upem);
  if (!face) return std::nullopt;
  const std::optional<Bounds> bounds = glyph_bounds(*table, face.get(), glyph, size, upem);
  if (!bounds) return std::nullopt;
  const std::optional<Canvas> at = canvas_of(*bounds);
  if (!at) return std::nullopt;

  // Font units go to canvas pixels with y turned downwards: at size 32, 1000 units per em and top
  // 32, a font y of 500 lands on row 16.
  const float scale = size / static_cast<float>(upem);
  const ColrTransform base{
      scale, 0, 0, -scale, -static_cast<float>(at->left), static_cast<float>(at->top)};
  // The canvas calls back into this face for outlines, so the face must live as long as the canvas
  // does.
  FT_Face ft = face.get();
  ColrCanvas canvas(
      at->width, at->height, base, palette_zero(font, *face_at),
      [ft](uint32_t g, GlyphOutlineSink& sink) { return glyph_outline(ft, g, sink); });
  if (!walk_colr_glyph(*table, glyph, canvas)) return std::nullopt;
  return ColorGlyphImage{canvas.image(), at->left, at->top};
}

}  // namespace tarn
