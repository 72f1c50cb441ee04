/*
 * Resolves a glyph to an outline record by classifying its face, choosing a hinting mode and
 * asking the outline store under a key that reflects both. Face classes are cached in a map the
 * caller owns, so a face is classified once per map. Missing data, a bad face index and colour
 * faces return a default result before the store is touched.
 */
#include "tarn-text/outline/glyph_lookup.h"

#include <bit>

#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/fonts/gasp.h"
#include "tarn-text/layout/glyph_quad.h"

namespace tarn {
namespace {

// The cache key holds no trace of the bytes, so a font id must keep naming the same data for as
// long as the map lives.
FontKind face_class(FaceClasses& classes, std::span<const uint8_t> bytes,
                    const GlyphRunFont& font) {
  const std::pair<uint64_t, uint32_t> key{font.font_id, font.face_index};
  if (auto it = classes.find(key); it != classes.end()) return it->second;
  const FontKind kind = classify_font(bytes, font.face_index);
  classes.emplace(key, kind);
  return kind;
}

// The modes whose hinted faces are hinted where their gasp table asks.
bool follows_gasp(TextRenderMode mode) {
  return mode == TextRenderMode::Outline || mode == TextRenderMode::PerChannel;
}

uint64_t hint_key(OutlineHintMode mode, float size) {
  // Without hinting the size plays no part in the key, so one record serves all sizes. Hinted
  // records are kept apart by mode in the high word and by the size's bits in the low word.
  if (mode == OutlineHintMode::None) return 0;
  const uint64_t kind = static_cast<uint64_t>(mode) - 1;
  return kind << 32 | std::bit_cast<uint32_t>(size);
}

}  // namespace

OutlineHintMode outline_hint_mode(TextRenderMode render_mode, FontKind kind, float size,
                                  bool gasp_hinting) {
  // NaN compares false, so it counts as larger than 24.
  const bool small_cjk = size <= 24 && kind == FontKind::Cjk;
  // Tested first, so the auto-hinted modes win even for CJK faces at 24 or below.
  if (render_mode == TextRenderMode::OutlineAutoHinted ||
      render_mode == TextRenderMode::OutlineAutoHintedWhole)
    return OutlineHintMode::Auto;
  if (small_cjk) return OutlineHintMode::Scaler;
  if (follows_gasp(render_mode) && kind == FontKind::Hinted && gasp_hinting)
    return OutlineHintMode::Native;
  return OutlineHintMode::None;
}

OutlineResult outline_for_glyph(OutlineStore& outlines, FaceClasses& classes,
                                TextRenderMode render_mode, const GlyphRunFont& font,
                                std::span<const int16_t> coords, uint32_t glyph, float size) {
  if (!font.data) return {};
  const std::span<const uint8_t> bytes = font.data->bytes();
  // Runs before classification, so a face index that is out of range never enters the class cache.
  if (!face_offset(bytes, font.face_index)) return {};
  const FontKind kind = face_class(classes, bytes, font);
  if (kind == FontKind::Colour) return {};
  const bool gasp = follows_gasp(render_mode) && kind == FontKind::Hinted &&
                    gasp_wants_hinting(bytes, font.face_index, size);
  const OutlineHintMode mode = outline_hint_mode(render_mode, kind, size, gasp);
  // The coordinates go into the source but not the key, so instance_key has to differ whenever
  // they do.
  const GlyphOutlineKey key{font.font_id,      font.face_index, glyph,
                            font.instance_key, font.skew,       hint_key(mode, size)};
  const OutlineSource source{bytes, font.face_index, coords, glyph, font.skew, mode, size};
  OutlineResult result = outlines.glyph_outline(key, source);
  result.whole_pixel = result.status == OutlineStatus::Ready && mode == OutlineHintMode::Scaler;
  return result;
}

}  // namespace tarn
