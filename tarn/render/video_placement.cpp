/*
 * Fits a picture into a node's rectangle, then packs that placement with the node's and frame's
 * settings into the uniform values for drawing. Placement comes first, because its image rectangle
 * and texel_for_pixel flag feed the uniforms. Both steps are plain arithmetic on their arguments.
 */
#include <cmath>

#include "tarn/render/surface_renderer.h"

namespace tarn {
namespace {

// Paint stores a contained picture's alignment as a byte: 0 start, 128
// centre, 255 end.
float alignment_factor(std::uint8_t byte) {
  if (byte == 0) return 0.0f;
  if (byte == 255) return 1.0f;
  return 0.5f;
}

bool near_whole(float v) {
  return std::abs(v - std::round(v)) < 0.001f;
}

std::array<float, 4> as_array(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}

}  // namespace

VideoPlacement place_video(const SurfacePlacement& node, std::uint32_t width, std::uint32_t height,
                           const PictureOrientation& orientation, bool natural_size) {
  // A zero here is taken as a quarter turn, so the sides swap: 1920x1080 is fitted as 1080x1920.
  const bool turned = orientation[0] == 0;
  const float pw = static_cast<float>(turned ? height : width);
  const float ph = static_cast<float>(turned ? width : height);
  VideoPlacement placed;
  if (!natural_size) {
    const float rw = node.rect.z / pw;
    const float rh = node.rect.w / ph;
    // For a 100x100 picture in a 200x100 rectangle, rw is 2 and rh is 1: max covers it at 200x200,
    // min fits inside at 100x100.
    placed.scale = node.fit[0] == 1 ? std::max(rw, rh) : std::min(rw, rh);
    // When rw is 0/0, std::max and std::min both return that NaN, their first argument; a NaN in
    // rh alone is already passed over.
    if (std::isnan(rw)) placed.scale = rh;
  }
  const float iw = pw * placed.scale;
  const float ih = ph * placed.scale;
  // The spare room is negative when the picture overflows: -100 at centre shifts it by -50,
  // spilling equally over both ends.
  float x = node.rect.x + alignment_factor(node.fit[1]) * (node.rect.z - iw);
  float y = node.rect.y + alignment_factor(node.fit[2]) * (node.rect.w - ih);
  // At its own size a picture sits on whole pixels, so it can be drawn
  // texel for pixel.
  if (std::abs(placed.scale - 1.0f) < 0.000001f) {
    x = std::round(x);
    y = std::round(y);
  }
  placed.image = {x, y, iw, ih};
  placed.texel_for_pixel =
      std::abs(iw - pw) < 0.001f && std::abs(ih - ph) < 0.001f && near_whole(x) && near_whole(y);
  return placed;
}

VideoUniforms video_uniforms(const SurfacePlacement& node, const SurfaceFrame& frame,
                             const VideoPlacement& placed, std::uint32_t target_width,
                             std::uint32_t target_height, bool target_not_srgb) {
  VideoUniforms u;
  u.viewport = {static_cast<float>(target_width), static_cast<float>(target_height), 0.0f, 0.0f};
  u.node = as_array(node.rect);
  u.image = placed.image;
  u.radii = as_array(node.radii);
  u.clip = as_array(node.clip);
  u.fade = {node.fade.x, node.fade.y, node.fade.z, node.fade.w};
  const float transfer = target_not_srgb ? 2.0f : (frame.transfer == 1 ? 1.0f : 0.0f);
  u.color = {static_cast<float>(frame.range), frame.matrix == YuvMatrix::Bt709 ? 1.0f : 0.0f,
             transfer, node.opacity};
  u.sampling = {placed.texel_for_pixel ? 1.0f : 0.0f, static_cast<float>(frame.width),
                static_cast<float>(frame.height), 0.0f};
  for (std::size_t k = 0; k < 4; ++k)
    u.orient[k] = static_cast<float>(frame.orientation[k]);
  return u;
}

}  // namespace tarn
