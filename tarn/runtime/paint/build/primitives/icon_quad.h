#pragma once

#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/filtered_slot.h"

namespace tarn {

// Where and how an icon's atlas slot is drawn.
struct IconPlacement {
  float x = 0.0f;  // device pixels
  float y = 0.0f;
  float size = 0.0f;   // drawn size, device pixels
  float angle = 0.0f;  // radians about the quad's centre
  Color tint;          // straight
  Vec4 clip = kUnboundedClip;
  UVec4 fade;
};

// Appends the glyph-atlas record of an icon slot (`slot` as the text
// context hands it: its size, its texel column and page × 2048 + row).
// On the pixel grid at its own size it is drawn texel for texel; anywhere
// else it is filtered with a one-texel margin, and noted in `filtered`
// when given.
void push_icon_quad(DisplayList& list, const GlyphQuad& slot, const IconPlacement& placement,
                    const PaintColors& colors, std::vector<FilteredSlot>* filtered);

}  // namespace tarn
