#pragma once

// Whether a glyph can be drawn from an outline record, with which hinting,
// and its record from the context's outline store.

#include <cstdint>
#include <span>

#include "tarn-text/fonts/trak.h"
#include "tarn-text/outline/store.h"

namespace tarn {

class TextContext;
struct GlyphRunFont;

// The hinting of an outline record in a render mode for a face of the
// class at a pixel size; `gasp_hinting` is whether the face's gasp table
// asks for grid fitting at that size.
[[nodiscard]] OutlineHintMode outline_hint_mode(uint8_t render_mode, FontKind kind, float size,
                                                bool gasp_hinting);

// Unavailable for bytes that are no font, a face index out of range or a
// colour or bitmap face; else the store's answer, whole-pixel for records
// the scaler hinted.
[[nodiscard]] OutlineResult outline_for_glyph(TextContext& cx, const GlyphRunFont& font,
                                              std::span<const int16_t> coords, uint32_t glyph,
                                              float size);

}  // namespace tarn
