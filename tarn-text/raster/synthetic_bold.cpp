// Synthetic bold through FreeType: the unhinted outline is stroked with
// FT_Stroker and rasterised twice (stroke band and fill) by FreeType's
// anti-aliasing rasteriser, then the two masks are merged.
#include "tarn-text/raster/synthetic_bold.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "tarn-text/outline/freetype.h"

namespace tarn {
namespace {

// Outline coordinates in 26.6 kept well inside FreeType's fixed-point range.
constexpr double kMaxCoordinate = 268435456.0;

// Works in place in 26.6 units with y upwards, so the downward dy is subtracted: dy = 0.25 lowers
// each point by 16 units. The slant uses y from before that shift. On false, earlier points have
// already been changed, so the outline must not be drawn.
bool move_points(FT_Outline& outline, float dx, float dy, uint8_t oblique) {
  const float slant = oblique == 0 ? 0.0f : std::tan(static_cast<float>(oblique) * 0.017453292f);
  for (int i = 0; i < outline.n_points; ++i) {
    FT_Vector& p = outline.points[i];
    const double x = static_cast<double>(p.x) + static_cast<double>(p.y) * slant + dx * 64.0;
    const double y = static_cast<double>(p.y) - dy * 64.0;
    // Written as negated comparisons so that NaN fails too, before lround gets a value it cannot
    // represent.
    if (!(std::fabs(x) <= kMaxCoordinate) || !(std::fabs(y) <= kMaxCoordinate)) return false;
    p.x = static_cast<FT_Pos>(std::lround(x));
    p.y = static_cast<FT_Pos>(std::lround(y));
  }
  return true;
}

std::optional<GlyphMask> rasterize_stroke(FT_Library lib, const FT_Outline& outline, float width) {
  freetype::Stroker stroker = freetype::new_stroker(lib);
  if (!stroker) return std::nullopt;
  FT_Stroker raw = stroker.get();
  // The stroker takes a radius, not a width, in 26.6 units, hence 32 rather than 64: a width of
  // 1.125 pixels becomes 36 units on either side of the outline. The mitre limit of 4 is in 16.16.
  FT_Stroker_Set(raw, static_cast<FT_Fixed>(std::lround(width * 32.0f)), FT_STROKER_LINECAP_BUTT,
                 FT_STROKER_LINEJOIN_MITER_FIXED, FT_Fixed{4} << 16);
  if (FT_Stroker_ParseOutline(raw, const_cast<FT_Outline*>(&outline), 0) != 0) return std::nullopt;
  FT_UInt points = 0, contours = 0;
  if (FT_Stroker_GetCounts(raw, &points, &contours) != 0) return std::nullopt;
  std::optional<freetype::Outline> owned = freetype::Outline::make(lib, points, contours);
  if (!owned) return std::nullopt;
  FT_Outline& band = owned->get();
  // FT_Stroker_Export appends after the counts it finds, so both must be zero for the band to fit
  // the arrays sized for it.
  band.n_points = 0;
  band.n_contours = 0;
  FT_Stroker_Export(raw, &band);
  return freetype::fill_outline(lib, band);
}

// Tops count upwards and lefts rightwards, which is why the two shifts subtract in opposite order:
// with tops 12 (stroke) and 11 (fill), fill row 0 lands on stroke row 1. The stroke mask keeps its
// size, and fill pixels outside it are dropped. Taking the maximum keeps overlapping coverage
// within a byte.
void merge_max(GlyphMask& stroke, const GlyphMask& fill) {
  const int64_t row_shift = int64_t{stroke.top} - fill.top;
  const int64_t column_shift = int64_t{fill.left} - stroke.left;
  for (int64_t i = 0; i < fill.height; ++i) {
    const int64_t row = i + row_shift;
    if (row < 0 || row >= stroke.height) continue;
    for (int64_t j = 0; j < fill.width; ++j) {
      const int64_t column = j + column_shift;
      if (column < 0 || column >= stroke.width) continue;
      uint8_t& to = stroke.coverage[static_cast<size_t>(row * stroke.width + column)];
      to = std::max(to, fill.coverage[static_cast<size_t>(i * fill.width + j)]);
    }
  }
}

}  // namespace

// The ratio of width to size is what falls linearly: at 18 px the clamp gives 1/3, the ratio is
// 11/288 and the width 0.6875 px.
float synthetic_bold_stroke_width(float size) {
  return size * (1.0f / 24.0f - std::clamp((size - 9.0f) / 27.0f, 0.0f, 1.0f) / 96.0f);
}

std::optional<GlyphMask> rasterize_synthetic_bold(std::span<const uint8_t> font_bytes,
                                                  uint32_t face_index,
                                                  std::span<const uint16_t> coords, uint16_t glyph,
                                                  float size, float dx, float dy, uint8_t oblique) {
  // A size of zero scales every outline to nothing; FreeType refuses more
  // than 16 bits of pixels per em.
  size = std::max(size, 0.0f);
  // NaN passes through std::max above and is turned away here by the negated comparisons.
  if (!(size > 0.0f) || !(size < 65535.0f) || !std::isfinite(dx) || !std::isfinite(dy))
    return std::nullopt;
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  freetype::Face face = freetype::open_face(lib, font_bytes, face_index, coords, size);
  if (face == nullptr) return std::nullopt;
  if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return std::nullopt;
  // Must come before both rasterisations, which read this same outline, so that band and fill line
  // up.
  if (!move_points(slot->outline, dx, dy, oblique)) return std::nullopt;

  std::optional<GlyphMask> stroke =
      rasterize_stroke(lib, slot->outline, synthetic_bold_stroke_width(size));
  std::optional<GlyphMask> fill = freetype::fill_outline(lib, slot->outline);
  if (!stroke || !fill) return std::nullopt;
  if (fill->width > 0 && fill->height > 0) merge_max(*stroke, *fill);
  return stroke;
}

}  // namespace tarn
