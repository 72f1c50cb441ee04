#pragma once

#include "platform/textlayout/layout.h"
#include "tarn-text/layout/glyph_quad.h"

namespace tarn {

// The font of one glyph run of a line as the glyph code sees it; its
// coordinate range is the run's range in the layout's coordinates. The run
// must have a font.
[[nodiscard]] GlyphRunFont glyph_run_font(const textlayout::Layout& layout,
                                          const textlayout::Line& line, const textlayout::Run& run);

}  // namespace tarn
