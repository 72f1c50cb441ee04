#pragma once

// Whether a glyph can be drawn from an outline record, with which hinting,
// and its record from the context's outline store.

#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "tarn-text/fonts/trak.h"
#include "tarn-text/outline/store.h"
#include "tarn-text/render_mode.h"

namespace tarn {

struct GlyphRunFont;

// The face class of each (font id, face index) the outline path met.
using FaceClasses = std::map<std::pair<uint64_t, uint32_t>, FontKind>;

// The hinting of an outline record in a render mode for a face of the
// class at a pixel size; `gasp_hinting` is whether the face's gasp table
// asks for grid fitting at that size.
[[nodiscard]] OutlineHintMode outline_hint_mode(TextRenderMode render_mode, FontKind kind,
                                                float size, bool gasp_hinting);

// Unavailable for bytes that are no font, a face index out of range or a
// colour or bitmap face; else the store's answer, whole-pixel for records
// the scaler hinted. `render_mode` is the effective one.
[[nodiscard]] OutlineResult outline_for_glyph(OutlineStore& outlines, FaceClasses& classes,
                                              TextRenderMode render_mode, const GlyphRunFont& font,
                                              std::span<const int16_t> coords, uint32_t glyph,
                                              float size);

}  // namespace tarn
