#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn/el/records.h"

namespace tarn {

struct GlyphQuad;

// Writes the border colour, copying a shared decoration only when the colour
// changes.
void decor_set_border_color(std::optional<base::Rc<Decor>>& holder, Color c);

// The part of a text that is on screen, in logical points.
struct VisibleBand {
  float top = 0.0f;
  float bottom = 0.0f;
};

struct RunColor {
  Color color;
  bool encode_srgb = false;  // the colour is blended in the sRGB encoding
};

// The drawing records of the glyphs inside the band, in glyph order.
std::vector<Instance> visible_run_instances(std::span<const GlyphQuad> glyphs, VisibleBand band,
                                            float scale, RunColor color, const Vec4& clip,
                                            const ClipFade& fade);

}  // namespace tarn
