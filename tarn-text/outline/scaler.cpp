/*
 * Turns one glyph of a font into a list of path elements through FreeType. `scaler_glyph_path`
 * opens the face, loads the glyph with the flags `load_flags` picks for the hinting mode, and has
 * FT_Outline_Decompose walk the slot's outline through the `Collector` callbacks. A failure at any
 * of these steps returns nothing, not a partial path.
 */
#include "tarn-text/outline/scaler.h"

#include "tarn-text/outline/freetype.h"

namespace tarn {
namespace {

PathElement element(PathVerb verb, PathPoint a = {}, PathPoint b = {}, PathPoint c = {}) {
  return PathElement{verb, {a, b, c}};
}

// FreeType reports no contour ends, so `move` closes the contour before it and the code that
// starts the walk must append the final Close. Each callback returns 0, as another value would
// stop the walk.
struct Collector {
  std::vector<PathElement> path;
  double unit = 1;  // path units per FreeType unit
  PathPoint at(const FT_Vector* v) const {
    return {static_cast<double>(v->x) * unit, static_cast<double>(v->y) * unit};
  }
  static int move(const FT_Vector* to, void* user) {
    auto* self = static_cast<Collector*>(user);
    if (!self->path.empty()) self->path.push_back(element(PathVerb::Close));
    self->path.push_back(element(PathVerb::MoveTo, self->at(to)));
    return 0;
  }
  static int line(const FT_Vector* to, void* user) {
    auto* self = static_cast<Collector*>(user);
    self->path.push_back(element(PathVerb::LineTo, self->at(to)));
    return 0;
  }
  static int conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* self = static_cast<Collector*>(user);
    self->path.push_back(element(PathVerb::QuadTo, self->at(control), self->at(to)));
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* self = static_cast<Collector*>(user);
    self->path.push_back(element(PathVerb::CubicTo, self->at(c1), self->at(c2), self->at(to)));
    return 0;
  }
};

// Each mode excludes bitmaps, since an embedded strike would arrive in another slot format and be
// turned down as not an outline.
FT_Int32 load_flags(OutlineHintMode mode) {
  switch (mode) {
    case OutlineHintMode::None:
      return FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    case OutlineHintMode::Scaler:
      return FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    case OutlineHintMode::Auto:
      return FT_LOAD_FORCE_AUTOHINT | FT_LOAD_NO_BITMAP;
    case OutlineHintMode::Native:
      return FT_LOAD_NO_AUTOHINT | FT_LOAD_NO_BITMAP;
  }
  return FT_LOAD_NO_BITMAP;
}

}  // namespace

std::optional<ScaledGlyphPath> scaler_glyph_path(std::span<const uint8_t> font, uint32_t face_index,
                                                 std::span<const int16_t> coords, uint32_t glyph,
                                                 OutlineHintMode mode, float size) {
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  const std::vector<uint16_t> ucoords(coords.begin(), coords.end());
  const bool unscaled = mode == OutlineHintMode::None;
  // A size that is not above zero, NaN included, becomes 0; unscaled loads ignore the given size.
  const float at_size = unscaled ? 1.0f : (size > 0 ? size : 0.0f);
  freetype::Face face = freetype::open_face(lib, font, face_index, ucoords, at_size);
  if (face == nullptr || face->units_per_EM == 0) return std::nullopt;
  if (FT_Load_Glyph(face.get(), glyph, load_flags(mode)) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return std::nullopt;
  const FT_Outline_Funcs funcs{
      &Collector::move, &Collector::line, &Collector::conic, &Collector::cubic, 0, 0};
  Collector collected;
  // Scaled FreeType coordinates are 26.6 fixed point, so 640 becomes 10 pixels; unscaled ones are
  // already font units and keep their value.
  collected.unit = unscaled ? 1.0 : 1.0 / 64.0;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &collected) != 0) return std::nullopt;
  collected.path.push_back(element(PathVerb::Close));
  return ScaledGlyphPath{std::move(collected.path), face->units_per_EM};
}

}  // namespace tarn
