#include "tarn/runtime/paint/content/image.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

Vec4 limited_radii(const Vec4& radii, const Vec4& rect) {
  const float half = std::min(rect.z, rect.w) / 2;
  const auto limit = [&](float r) { return std::copysign(std::min(std::abs(r), half), r); };
  return Vec4{limit(radii.x), limit(radii.y), limit(radii.z), limit(radii.w)};
}

}  // namespace

float image_snap_strength(bool frame_scaled, float node_scale) {
  if (frame_scaled) return 0.0f;
  return std::clamp(1 - 32 * std::abs(node_scale - 1), 0.0f, 1.0f);
}

bool push_image(DisplayList& list, ImageAtlas& atlas, const ImageDraw& draw) {
  const FittedImage fitted = fit_image(draw.fitting, draw.box, draw.width, draw.height, draw.snap);
  const Vec4& w = fitted.window;
  const float shown_u = w.z - w.x;
  const float shown_v = w.w - w.y;
  const std::optional<ImageSlot> slot =
      atlas.place_image_in_atlas(draw.image, fitted.rect.z / shown_u, fitted.rect.w / shown_v);
  if (!slot) return false;
  const auto sw = static_cast<float>(slot->width);
  const auto sh = static_cast<float>(slot->height);
  Instance r;
  r.rect = fitted.rect;
  r.radii =
      draw.fitting.fit == ImageFit::Fill ? draw.radii : limited_radii(draw.radii, fitted.rect);
  r.fill = Vec4{0, 0, 0, draw.opacity};
  r.params = Vec4{static_cast<float>(slot->page), 7, slot->premultiplied ? 1.0f : 0.0f, 1};
  r.uv = Vec4{static_cast<float>(slot->x) + std::round(w.x * sw),
              static_cast<float>(slot->y) + std::round(w.y * sh), shown_u * sw, shown_v * sh};
  r.clip = draw.clip;
  r.fade = draw.fade;
  list.instances.push_back(r);
  return true;
}

}  // namespace tarn
