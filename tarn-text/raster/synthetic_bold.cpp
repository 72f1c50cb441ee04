// Synthetic bold through FreeType: the unhinted outline is stroked with
// FT_Stroker and rasterised twice (stroke band and fill) by FreeType's
// anti-aliasing rasteriser, then the two masks are merged.
#include "tarn-text/raster/synthetic_bold.h"

#include <ft2build.h>
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "tarn-text/raster/freetype.h"

namespace tarn {
namespace {

// Masks beyond these bounds come only from absurd sizes or slants; they are
// refused rather than allocated.
constexpr int64_t kMaxMaskSide = 16384;
constexpr int64_t kMaxMaskArea = int64_t{1} << 26;
// Outline coordinates in 26.6 kept well inside FreeType's fixed-point range.
constexpr double kMaxCoordinate = 268435456.0;

freetype::Face open_face(FT_Library lib, std::span<const uint8_t> bytes, uint32_t face_index,
                         std::span<const uint16_t> coords, float size) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) return nullptr;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(face_index), &raw) != 0)
    return nullptr;
  freetype::Face face(raw);
  if (!coords.empty() && FT_HAS_MULTIPLE_MASTERS(raw)) {
    // 2.14 coordinates widen to FreeType's 16.16.
    std::vector<FT_Fixed> fixed;
    for (const uint16_t c : coords)
      fixed.push_back(static_cast<FT_Fixed>(static_cast<int16_t>(c)) * 4);
    FT_Set_Var_Blend_Coordinates(raw, static_cast<FT_UInt>(fixed.size()), fixed.data());
  }
  // At 72 dpi a 26.6 point size is a 26.6 pixel size.
  if (FT_Set_Char_Size(raw, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) != 0)
    return nullptr;
  return face;
}

bool move_points(FT_Outline& outline, float dx, float dy, uint8_t oblique) {
  const float slant = oblique == 0 ? 0.0f : std::tan(static_cast<float>(oblique) * 0.017453292f);
  for (int i = 0; i < outline.n_points; ++i) {
    FT_Vector& p = outline.points[i];
    const double x = static_cast<double>(p.x) + static_cast<double>(p.y) * slant + dx * 64.0;
    const double y = static_cast<double>(p.y) - dy * 64.0;
    if (!(std::fabs(x) <= kMaxCoordinate) || !(std::fabs(y) <= kMaxCoordinate)) return false;
    p.x = static_cast<FT_Pos>(std::lround(x));
    p.y = static_cast<FT_Pos>(std::lround(y));
  }
  return true;
}

std::optional<GlyphMask> rasterize(FT_Library lib, FT_Outline& outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const int64_t left = box.xMin >> 6, bottom = box.yMin >> 6;
  const int64_t right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
  const int64_t width = right - left, height = top - bottom;
  if (width > kMaxMaskSide || height > kMaxMaskSide || width * height > kMaxMaskArea)
    return std::nullopt;
  GlyphMask mask;
  mask.width = static_cast<uint32_t>(width);
  mask.height = static_cast<uint32_t>(height);
  mask.left = static_cast<int32_t>(left);
  mask.top = static_cast<int32_t>(top);
  mask.coverage.assign(static_cast<size_t>(width * height), 0);
  if (width == 0 || height == 0) return mask;
  FT_Bitmap bitmap{};
  bitmap.rows = mask.height;
  bitmap.width = mask.width;
  bitmap.pitch = static_cast<int>(mask.width);  // positive pitch: first row on top
  bitmap.buffer = mask.coverage.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  outline.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;
  FT_Outline_Translate(&outline, -left * 64, -bottom * 64);
  const FT_Error error = FT_Outline_Get_Bitmap(lib, &outline, &bitmap);
  FT_Outline_Translate(&outline, left * 64, bottom * 64);
  if (error != 0) return std::nullopt;
  return mask;
}

std::optional<GlyphMask> rasterize_stroke(FT_Library lib, const FT_Outline& outline, float width) {
  freetype::Stroker stroker = freetype::new_stroker(lib);
  if (!stroker) return std::nullopt;
  FT_Stroker raw = stroker.get();
  FT_Stroker_Set(raw, static_cast<FT_Fixed>(std::lround(width * 32.0f)), FT_STROKER_LINECAP_BUTT,
                 FT_STROKER_LINEJOIN_MITER_FIXED, FT_Fixed{4} << 16);
  if (FT_Stroker_ParseOutline(raw, const_cast<FT_Outline*>(&outline), 0) != 0) return std::nullopt;
  FT_UInt points = 0, contours = 0;
  if (FT_Stroker_GetCounts(raw, &points, &contours) != 0) return std::nullopt;
  std::optional<freetype::Outline> owned = freetype::Outline::make(lib, points, contours);
  if (!owned) return std::nullopt;
  FT_Outline& band = owned->get();
  band.n_points = 0;
  band.n_contours = 0;
  FT_Stroker_Export(raw, &band);
  return rasterize(lib, band);
}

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
  if (!(size > 0.0f) || !(size < 65535.0f) || !std::isfinite(dx) || !std::isfinite(dy))
    return std::nullopt;
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  freetype::Face face = open_face(lib, font_bytes, face_index, coords, size);
  if (face == nullptr) return std::nullopt;
  if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return std::nullopt;
  if (!move_points(slot->outline, dx, dy, oblique)) return std::nullopt;

  std::optional<GlyphMask> stroke =
      rasterize_stroke(lib, slot->outline, synthetic_bold_stroke_width(size));
  std::optional<GlyphMask> fill = rasterize(lib, slot->outline);
  if (!stroke || !fill) return std::nullopt;
  if (fill->width > 0 && fill->height > 0) merge_max(*stroke, *fill);
  return stroke;
}

}  // namespace tarn
