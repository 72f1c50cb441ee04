/*
 * Works out where an image is drawn in a rectangle and which fraction of it shows. fit_image
 * settles stretched and empty cases itself, decides how strongly to snap, then hands over to
 * natural, cover or contain. Cropping is expressed through the window and placement through the
 * rectangle, both using the same alignment fractions. The functions keep no state.
 */
#include "tarn-image/fit.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

constexpr Vec4 kWholeImage{0, 0, 1, 1};

float fraction(ImageAlign a) {
  switch (a) {
    case ImageAlign::Start:
      return 0.0f;
    case ImageAlign::Center:
      return 0.5f;
    case ImageAlign::End:
      return 1.0f;
  }
  return 0.5f;
}

// The tolerance absorbs float error from layout: 99.999 counts as whole, 99.99 does not.
bool near_whole(float v) {
  return std::abs(v - std::round(v)) <= 1.0f / 512.0f;
}

// The shown fractions placed by the alignment; centred windows are
// computed from both ends so that they stay symmetric.
void window_axis(float shown, ImageAlign align, float& lo, float& hi) {
  // With half of the image shown, Center gives 0.25 to 0.75, while End takes the path below and
  // gives 0.5 to 1.
  if (align == ImageAlign::Center) {
    lo = (1 - shown) * 0.5f;
    hi = (shown + 1) * 0.5f;
    return;
  }
  lo = (1 - shown) * fraction(align);
  hi = lo + shown;
}

Vec4 window_of(float fu, float fv, const ImageFitting& f) {
  Vec4 w;
  // A window holds its edges, so x pairs with z and y with w, unlike a rectangle, where z and w
  // are sizes.
  window_axis(fu, f.align_x, w.x, w.z);
  window_axis(fv, f.align_y, w.y, w.w);
  return w;
}

// max and min that pass over a NaN ratio.
float larger(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
float smaller(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

Vec4 snapped_towards(const Vec4& drawn, const Vec4& snapped, float k) {
  // Returning the snapped value itself keeps whole pixels exact, which the float interpolation
  // below might miss.
  if (k >= 1) return snapped;
  return Vec4{drawn.x + k * (snapped.x - drawn.x), drawn.y + k * (snapped.y - drawn.y),
              drawn.z + k * (snapped.z - drawn.z), drawn.w + k * (snapped.w - drawn.w)};
}

FittedImage natural(const ImageFitting& f, const Vec4& r, float iw, float ih, float k) {
  const float w = std::min(r.z, iw);
  const float h = std::min(r.w, ih);
  const float ha = fraction(f.align_x);
  const float va = fraction(f.align_y);
  const Vec4 drawn{r.x + (r.z - w) * ha, r.y + (r.w - h) * va, w, h};
  // Only the position is rounded; the size stays as drawn, so the scale of one image pixel per
  // device pixel is kept.
  const Vec4 snapped{r.x + std::round((r.z - w) * ha), r.y + std::round((r.w - h) * va), w, h};
  return {k > 0 ? snapped_towards(drawn, snapped, k) : drawn, window_of(w / iw, h / ih, f)};
}

FittedImage cover(const ImageFitting& f, const Vec4& r, float iw, float ih) {
  // The larger ratio fills both axes. A 100 × 100 image in a 200 × 100 rectangle gets s = 2, shows
  // its full width and half its height, and when centred has a vertical window of 0.25 to 0.75.
  const float s = larger(r.z / iw, r.w / ih);
  return {r, window_of(r.z / (iw * s), r.w / (ih * s), f)};
}

FittedImage contain(const ImageFitting& f, const Vec4& r, float iw, float ih, float k) {
  const float s = smaller(r.z / iw, r.w / ih);
  const float ha = fraction(f.align_x);
  const float va = fraction(f.align_y);
  // A rectangle under a pixel keeps the image inside it.
  const float dw = std::min(r.z, std::max(1.0f, s * iw));
  const float dh = std::min(r.w, std::max(1.0f, s * ih));
  const Vec4 drawn{r.x + (r.z - dw) * ha, r.y + (r.w - dh) * va, dw, dh};
  if (!(k > 0)) return {drawn, kWholeImage};
  // The size is rounded before the position, so both edges land on whole offsets from the
  // rectangle. A 300 × 200 image in a 100 × 100 rectangle is 66.67 high, snaps to 67, and when
  // centred starts at round(16.5) = 17.
  const float sw = std::min(r.z, std::max(1.0f, std::round(s * iw)));
  const float sh = std::min(r.w, std::max(1.0f, std::round(s * ih)));
  const Vec4 snapped{r.x + std::round(ha * (r.z - sw)), r.y + std::round((r.w - sh) * va), sw, sh};
  return {snapped_towards(drawn, snapped, k), kWholeImage};
}

}  // namespace

FittedImage fit_image(const ImageFitting& fitting, const Vec4& rect, uint32_t width,
                      uint32_t height, float snap) {
  // The negated comparisons also catch NaN sides, and the zero tests keep the divisions by image
  // size away from zero.
  if (fitting.fit == ImageFit::Fill || width == 0 || height == 0 || !(rect.z > 0) || !(rect.w > 0))
    return {rect, kWholeImage};
  // Both sides must be whole before either axis snaps; a rectangle at a fractional size, as during
  // a zoom, keeps smooth placement.
  const float k = near_whole(rect.z) && near_whole(rect.w) ? std::clamp(snap, 0.0f, 1.0f) : 0.0f;
  const auto iw = static_cast<float>(width);
  const auto ih = static_cast<float>(height);
  if (fitting.natural_size) return natural(fitting, rect, iw, ih, k);
  if (fitting.fit == ImageFit::Cover) return cover(fitting, rect, iw, ih);
  return contain(fitting, rect, iw, ih, k);
}

}  // namespace tarn
