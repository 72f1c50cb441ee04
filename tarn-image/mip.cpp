#include "tarn-image/mip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarn {
namespace {

float srgb_to_linear(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

SrgbTables make_tables() {
  SrgbTables t;
  for (int b = 0; b < 256; ++b) {
    t.decode[b] = srgb_to_linear(static_cast<float>(b) / 255.0f);
    t.threshold[b] = b == 255 ? INFINITY : srgb_to_linear((static_cast<float>(b) + 0.5f) / 255.0f);
  }
  for (int i = 0; i <= 4096; ++i) {
    const float v = static_cast<float>(i) * 0.000244140625f;
    t.coarse[i] = static_cast<uint8_t>(std::upper_bound(t.threshold.begin(), t.threshold.end(), v) -
                                       t.threshold.begin());
  }
  return t;
}

// One linear RGBA sum with its weight.
struct Sample {
  float r = 0, g = 0, b = 0, a = 0;
  void add(const Sample& s, float w) {
    r += s.r * w;
    g += s.g * w;
    b += s.b * w;
    a += s.a * w;
  }
};

// How a level's bytes read as linear samples: the caller's straight bytes
// multiply by their alpha, stored levels are premultiplied already.
struct SampleSource {
  std::span<const uint8_t> pixels;
  uint32_t width = 0, height = 0;
  bool straight = false;

  template <bool Straight>
  [[nodiscard]] Sample at(const SrgbTables& t, uint32_t x, uint32_t y) const {
    const uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
    const float a = static_cast<float>(p[3]) / 255.0f;
    if constexpr (Straight) return {t.decode[p[0]] * a, t.decode[p[1]] * a, t.decode[p[2]] * a, a};
    return {t.decode[p[0]], t.decode[p[1]], t.decode[p[2]], a};
  }
};

}  // namespace

const SrgbTables& SrgbTables::get() {
  static const SrgbTables tables = make_tables();
  return tables;
}

uint8_t SrgbTables::encode(float linear) const {
  const auto b = coarse[static_cast<std::size_t>(linear * 4096.0f)];
  return linear >= threshold[b] ? static_cast<uint8_t>(b + 1) : b;
}

namespace {

void push_resolved_pixel(std::vector<uint8_t>& out, const SrgbTables& t, const Sample& sum,
                         float weight) {
  const float a = std::max(0.0f, sum.a / weight);
  const auto alpha =
      static_cast<uint8_t>(std::clamp(std::round(std::min(1.0f, a) * 255.0f), 0.0f, 255.0f));
  const float limit = static_cast<float>(alpha) / 255.0f;
  const auto channel = [&](float c) {
    return t.encode(std::min(limit, std::max(0.0f, c / weight)));
  };
  out.push_back(channel(sum.r));
  out.push_back(channel(sum.g));
  out.push_back(channel(sum.b));
  out.push_back(alpha);
}

MipLevel premultiplied_level(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  const SrgbTables& t = SrgbTables::get();
  MipLevel level{std::vector<uint8_t>(rgba.begin(), rgba.end()), width, height};
  for (std::size_t i = 0; i < level.pixels.size(); i += 4) {
    uint8_t* p = level.pixels.data() + i;
    if (p[3] == 255) continue;
    const float a = static_cast<float>(p[3]) / 255.0f;
    for (int c = 0; c < 3; ++c)
      p[c] = t.encode(std::min(a, std::max(0.0f, t.decode[p[c]] * a)));
  }
  return level;
}

template <bool Straight>
MipLevel halve_even(const SampleSource& s, uint32_t nw, uint32_t nh) {
  const SrgbTables& t = SrgbTables::get();
  MipLevel out{{}, nw, nh};
  out.pixels.reserve(std::size_t{nw} * nh * 4);
  for (uint32_t y = 0; y < nh; ++y) {
    for (uint32_t x = 0; x < nw; ++x) {
      Sample sum;
      sum.add(s.at<Straight>(t, 2 * x, 2 * y), 1);
      sum.add(s.at<Straight>(t, 2 * x + 1, 2 * y), 1);
      sum.add(s.at<Straight>(t, 2 * x, 2 * y + 1), 1);
      sum.add(s.at<Straight>(t, 2 * x + 1, 2 * y + 1), 1);
      push_resolved_pixel(out.pixels, t, sum, 4);
    }
  }
  return out;
}

// Area-weighted box filter for odd sides.
template <bool Straight>
MipLevel halve_area(const SampleSource& s, uint32_t nw, uint32_t nh) {
  const SrgbTables& t = SrgbTables::get();
  MipLevel out{{}, nw, nh};
  out.pixels.reserve(std::size_t{nw} * nh * 4);
  const auto w = static_cast<float>(s.width);
  const auto h = static_cast<float>(s.height);
  for (uint32_t oy = 0; oy < nh; ++oy) {
    const float y0 = static_cast<float>(oy) * h / static_cast<float>(nh);
    const float y1 = static_cast<float>(oy + 1) * h / static_cast<float>(nh);
    const auto j_end = std::min(s.height, static_cast<uint32_t>(std::ceil(y1)));
    for (uint32_t ox = 0; ox < nw; ++ox) {
      const float x0 = static_cast<float>(ox) * w / static_cast<float>(nw);
      const float x1 = static_cast<float>(ox + 1) * w / static_cast<float>(nw);
      const auto i_end = std::min(s.width, static_cast<uint32_t>(std::ceil(x1)));
      Sample sum;
      for (auto j = static_cast<uint32_t>(std::floor(y0)); j < j_end; ++j) {
        const float wy =
            std::min(y1, static_cast<float>(j + 1)) - std::max(y0, static_cast<float>(j));
        for (auto i = static_cast<uint32_t>(std::floor(x0)); i < i_end; ++i) {
          const float wx =
              std::min(x1, static_cast<float>(i + 1)) - std::max(x0, static_cast<float>(i));
          sum.add(s.at<Straight>(t, i, j), wx * wy);
        }
      }
      push_resolved_pixel(out.pixels, t, sum, (x1 - x0) * (y1 - y0));
    }
  }
  return out;
}

MipLevel next_level(const SampleSource& s) {
  const uint32_t nw = std::max(1u, s.width / 2);
  const uint32_t nh = std::max(1u, s.height / 2);
  const bool even = s.width % 2 == 0 && s.height % 2 == 0;
  if (s.straight) return even ? halve_even<true>(s, nw, nh) : halve_area<true>(s, nw, nh);
  return even ? halve_even<false>(s, nw, nh) : halve_area<false>(s, nw, nh);
}

}  // namespace

base::Result<ImageData> build_mip_chain(uint32_t width, uint32_t height,
                                        std::span<const uint8_t> rgba) {
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide ||
      rgba.size() != uint64_t{width} * height * 4)
    return base::err(kBadRgbaSize);
  ImageData data;
  data.levels.push_back(premultiplied_level(width, height, rgba));
  // Level 1 filters the caller's straight pixels, later ones the level above.
  SampleSource source{rgba, width, height, true};
  while (data.levels.back().width > 1 || data.levels.back().height > 1) {
    data.levels.push_back(next_level(source));
    const MipLevel& last = data.levels.back();
    source = SampleSource{last.pixels, last.width, last.height, false};
  }
  return data;
}

}  // namespace tarn
