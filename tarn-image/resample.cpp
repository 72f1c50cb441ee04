/*
 * Resizes RGBA pictures, either by filtering or by copying single pixels. The filtered route turns
 * bytes into premultiplied floats, runs one pass along rows and one along columns with precomputed
 * weights, and then converts back to the source's alpha form. Both filters share this route and
 * differ only in their kernel. The nearest route works on the bytes directly and never blends.
 */
#include "tarn-image/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tarn {
namespace {

constexpr double kLobes = 3.0;

// A filter kernel and how far from its centre it reaches.
struct Kernel {
  double (*weight)(double x);
  double radius;
};

// The product of sinc(x) and sinc(x / 3), cut off at three lobes. Near 0 the formula would divide
// 0 by 0, so its limit of 1 is returned. Some lobes are negative, which is why results can
// overshoot and are clamped later.
double lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1.0;
  if (x >= kLobes) return 0.0;
  double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

double triangle(double x) {
  return std::max(0.0, 1.0 - std::abs(x));
}

// The weights one output position takes from a run of source positions,
// normalised to sum to one.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// Works out, for each target position, which source positions it reads and how strongly. Shrinking
// 8 to 2 with the triangle gives a scale and reach of 4; target 0 is centred at 2.0 and would span
// -2 to 6, cut to positions 0..5. Their weights 0.625, 0.875, 0.875, 0.625, 0.375 and 0.125 sum to
// 3.5 and are divided by it. When enlarging, the stretch stays 1 and the kernel keeps its own
// width.
std::vector<Tap> taps_for(Kernel kernel, uint32_t source_size, uint32_t target_size) {
  double scale = static_cast<double>(source_size) / target_size;
  double support = kernel.radius * std::max(1.0, scale);
  double stretch = std::max(1.0, scale);
  std::vector<Tap> taps(target_size);
  for (uint32_t i = 0; i < target_size; ++i) {
    double centre = (i + 0.5) * scale;
    int first = std::max(0, static_cast<int>(std::floor(centre - support)));
    int end =
        std::min(static_cast<int>(source_size), static_cast<int>(std::ceil(centre + support)));
    Tap& tap = taps[i];
    tap.first = first;
    double sum = 0.0;
    for (int s = first; s < end; ++s) {
      double w = kernel.weight((s + 0.5 - centre) / stretch);
      tap.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    // Dividing by the sum makes up for positions cut off at the picture's edges, so borders do not
    // darken.
    if (sum != 0.0)
      for (float& w : tap.weights)
        w = static_cast<float>(w / sum);
  }
  return taps;
}

// Premultiplied float pixels, so filtering never mixes in a clear pixel's
// colour.
std::vector<float> premultiplied_floats(const RgbaImage& image) {
  std::vector<float> out(image.pixels.size());
  for (size_t p = 0; p < image.pixels.size(); p += 4) {
    float a = image.pixels[p + 3] / 255.0f;
    // Pixels that are already premultiplied must not be multiplied by alpha a second time.
    float k = image.premultiplied ? 1.0f : a;
    for (size_t c = 0; c < 3; ++c)
      out[p + c] = image.pixels[p + c] / 255.0f * k;
    out[p + 3] = a;
  }
  return out;
}

// One pass along rows (`along_rows`) or columns: `in` is in_w × in_h.
std::vector<float> filter_pass(const std::vector<float>& in, uint32_t in_w, uint32_t in_h,
                               const std::vector<Tap>& taps, bool along_rows) {
  // The filtered direction takes its length from the number of taps; the other side keeps the
  // input's length.
  uint32_t out_w = along_rows ? static_cast<uint32_t>(taps.size()) : in_w;
  uint32_t out_h = along_rows ? in_h : static_cast<uint32_t>(taps.size());
  std::vector<float> out(size_t{out_w} * out_h * 4, 0.0f);
  for (uint32_t y = 0; y < out_h; ++y) {
    for (uint32_t x = 0; x < out_w; ++x) {
      const Tap& tap = taps[along_rows ? x : y];
      float sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        uint32_t sx = along_rows ? tap.first + static_cast<uint32_t>(k) : x;
        uint32_t sy = along_rows ? y : tap.first + static_cast<uint32_t>(k);
        const float* px = &in[(size_t{sy} * in_w + sx) * 4];
        for (int c = 0; c < 4; ++c)
          sum[c] += px[c] * tap.weights[k];
      }
      std::copy(sum, sum + 4, &out[(size_t{y} * out_w + x) * 4]);
    }
  }
  return out;
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

RgbaImage to_image(const std::vector<float>& pixels, uint32_t width, uint32_t height,
                   bool premultiplied) {
  RgbaImage out{width, height, premultiplied, std::vector<uint8_t>(pixels.size())};
  for (size_t p = 0; p < pixels.size(); p += 4) {
    // Lanczos rings: keep colour within the alpha it rides on.
    float a = std::clamp(pixels[p + 3], 0.0f, 1.0f);
    for (size_t c = 0; c < 3; ++c) {
      // Clamping to alpha also keeps the division below at 1 or less, and a clear pixel skips it
      // and becomes black.
      float v = std::clamp(pixels[p + c], 0.0f, a);
      out.pixels[p + c] = to_byte(premultiplied ? v : (a > 0.0f ? v / a : 0.0f));
    }
    out.pixels[p + 3] = to_byte(a);
  }
  return out;
}

RgbaImage resample_with(Kernel kernel, const RgbaImage& source, uint32_t width, uint32_t height) {
  // An empty source has no pixel to read, so a clear picture is returned before any weights are
  // made.
  if (source.width == 0 || source.height == 0)
    return RgbaImage{width, height, source.premultiplied,
                     std::vector<uint8_t>(size_t{width} * height * 4, 0)};
  std::vector<float> pixels = premultiplied_floats(source);
  pixels =
      filter_pass(pixels, source.width, source.height, taps_for(kernel, source.width, width), true);
  // The input is now already `width` wide, while its height is still the source's.
  pixels =
      filter_pass(pixels, width, source.height, taps_for(kernel, source.height, height), false);
  return to_image(pixels, width, height, source.premultiplied);
}

}  // namespace

RgbaImage resample_lanczos3(const RgbaImage& source, uint32_t width, uint32_t height) {
  return resample_with(Kernel{lanczos3, kLobes}, source, width, height);
}

RgbaImage resample_triangle(const RgbaImage& source, uint32_t width, uint32_t height) {
  return resample_with(Kernel{triangle, 1.0}, source, width, height);
}

RgbaImage resample_nearest(const RgbaImage& source, uint32_t width, uint32_t height) {
  RgbaImage out{width, height, source.premultiplied,
                std::vector<uint8_t>(size_t{width} * height * 4, 0)};
  if (source.width == 0 || source.height == 0) return out;
  for (uint32_t y = 0; y < height; ++y) {
    // The floor of (y + 0.5) × source height / height, in whole numbers. From 4 rows to 2 this
    // picks rows 1 and 3. As 2y + 1 is less than twice the height, the result stays below the
    // source height.
    const uint64_t sy = (2 * uint64_t{y} + 1) * source.height / (2 * uint64_t{height});
    for (uint32_t x = 0; x < width; ++x) {
      const uint64_t sx = (2 * uint64_t{x} + 1) * source.width / (2 * uint64_t{width});
      std::copy_n(&source.pixels[(sy * source.width + sx) * 4], 4,
                  &out.pixels[(size_t{y} * width + x) * 4]);
    }
  }
  return out;
}

}  // namespace tarn
