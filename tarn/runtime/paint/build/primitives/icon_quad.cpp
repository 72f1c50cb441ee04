/*
 * Turns an icon's atlas slot into one record, either copied texel for texel or filtered with a
 * margin, depending on how the placement meets the pixel grid.
 */
#include "tarn/runtime/paint/build/primitives/icon_quad.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

constexpr float kGridSlack = 1.0f / 512.0f;

bool near_whole(float v) {
  return std::abs(v - std::round(v)) <= kGridSlack;
}

}  // namespace

void push_icon_quad(DisplayList& list, const GlyphQuad& slot, const IconPlacement& placement,
                    const PaintColors& colors, std::vector<FilteredSlot>* filtered) {
  // At least 1, so the division by it below holds for an empty slot.
  const float c = std::max(slot.width, 1.0f);
  // The slot's row counts through all pages: with 2048 rows a page, 2148 is row 100 of page 1.
  const auto page = static_cast<uint32_t>(slot.atlas_y / static_cast<float>(kAtlasPageSize));
  const float row = slot.atlas_y - static_cast<float>(page * kAtlasPageSize);
  Instance r;
  r.fill = srgb_encode_color(placement.tint, colors.opacity, colors.srgb_encode);
  r.params = Vec4{placement.angle, 2, static_cast<float>(page), 1};
  r.clip = placement.clip;
  r.fade = placement.fade;
  const bool exact = placement.angle == 0 && near_whole(placement.x) && near_whole(placement.y) &&
                     std::abs(placement.size - c) <= kGridSlack;
  if (exact) {
    r.rect = Vec4{std::round(placement.x), std::round(placement.y), c, c};
    r.uv = Vec4{slot.atlas_x, row, 0, 0};
  } else {
    // Drawn pixels per texel. The margin must grow by the same factor in both rects to keep the
    // icon in place: 16 texels drawn at 24 give f = 1.5, a quad of 27 pixels and 18 texels.
    const float f = placement.size / c;
    r.rect = Vec4{placement.x - f, placement.y - f, placement.size + 2 * f, placement.size + 2 * f};
    r.uv = Vec4{slot.atlas_x - 1, row - 1, c + 2, c + 2};
    if (filtered != nullptr) filtered->push_back({slot.atlas_x - 1, row - 1, page});
  }
  list.instances.push_back(r);
}

}  // namespace tarn
