/*
 * Checks the size of an RGBA buffer, takes it as level 0 and halves it until both sides are 1.
 * Each step decodes bytes to linear floats through shared tables, sums them weighted by alpha and
 * area, and encodes the sum back to bytes. The order of calls matters: level 1 is filtered from
 * the caller's straight bytes, and level 0 is premultiplied in place after that. Later levels read
 * the premultiplied level before them. Sides that are both even take a plain 2 × 2 average, other
 * sizes an area-weighted one.
 */
#include "tarn-image/mip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarn {
namespace {

float srgb_to_linear(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

// Fills the tables that let encode round without calling pow. threshold[b] is the linear value
// halfway, in sRGB, between b and b + 1; the last one is infinite so that no value can push byte
// 255 to 256.
SrgbTables make_tables() {
  SrgbTables t;
  for (int b = 0; b < 256; ++b) {
    t.decode[b] = srgb_to_linear(static_cast<float>(b) / 255.0f);
    t.threshold[b] = b == 255 ? INFINITY : srgb_to_linear((static_cast<float>(b) + 0.5f) / 255.0f);
    t.alpha[b] = static_cast<float>(b) / 255.0f;
  }
  for (int i = 0; i <= 4096; ++i) {
    const float v = static_cast<float>(i) * 0.000244140625f;
    // Counting the thresholds at or below i / 4096 gives the byte that this linear value rounds
    // to. The factor above is exactly 1 / 4096, so the grid has no rounding error of its own.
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
  // A view that owns nothing: the level it points into must outlive it and keep its buffer.
  std::span<const uint8_t> pixels;
  uint32_t width = 0, height = 0;
  bool straight = false;

  template <bool Straight>
  [[nodiscard]] Sample at(const SrgbTables& t, uint32_t x, uint32_t y) const {
    return sample<Straight>(t, pixels.data() + (std::size_t{y} * width + x) * 4);
  }

  template <bool Straight>
  [[nodiscard]] static Sample sample(const SrgbTables& t, const uint8_t* p) {
    const float a = t.alpha[p[3]];
    if constexpr (Straight) return {t.decode[p[0]] * a, t.decode[p[1]] * a, t.decode[p[2]] * a, a};
    return {t.decode[p[0]], t.decode[p[1]], t.decode[p[2]], a};
  }
};

}  // namespace

const SrgbTables& SrgbTables::get() {
  static const SrgbTables tables = make_tables();
  return tables;
}

// The coarse byte is right for the start of the 1/4096 cell, and one comparison corrects it. One
// is enough because thresholds lie at least about 0.0003 apart, wider than a cell. For 0.0002 the
// index is 0 and the coarse byte 0, but threshold[0] is about 0.00015, so the result is 1. The
// input must lie in 0..1, or the index leaves the table.
uint8_t SrgbTables::encode(float linear) const {
  // A signed index converts in one instruction; the value lies in 0..4096.
  const auto b = coarse[static_cast<int32_t>(linear * 4096.0f)];
  return linear >= threshold[b] ? static_cast<uint8_t>(b + 1) : b;
}

namespace {

// Writes the pixel of a weighted sum. Opaque samples only sum to exactly
// their weight, and then alpha is 1 and nothing needs rounding.
// Inlined, so that the even filter's constant weight turns its divisions
// into exact multiplications.
[[gnu::always_inline]] inline void resolve_pixel(uint8_t* out, const SrgbTables& t,
                                                 const Sample& sum, float weight) {
  const auto channel = [&](float c, float limit) {
    return t.encode(std::min(limit, std::max(0.0f, c / weight)));
  };
  if (sum.a == weight) {
    out[0] = channel(sum.r, 1.0f);
    out[1] = channel(sum.g, 1.0f);
    out[2] = channel(sum.b, 1.0f);
    out[3] = 255;
    return;
  }
  const float a = std::max(0.0f, sum.a / weight);
  const auto alpha =
      static_cast<uint8_t>(std::clamp(std::round(std::min(1.0f, a) * 255.0f), 0.0f, 255.0f));
  // Colour is capped by the alpha as rounded to a byte, not by the exact one, so a stored pixel's
  // colour stays within the alpha stored beside it.
  const float limit = t.alpha[alpha];
  out[0] = channel(sum.r, limit);
  out[1] = channel(sum.g, limit);
  out[2] = channel(sum.b, limit);
  out[3] = alpha;
}

// Whether every pixel is opaque, two pixels a step (the alpha bytes of a
// little- or big-endian word alike).
bool opaque(std::span<const uint8_t> rgba) {
  constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
  constexpr uint64_t kSwapped = 0x000000FF000000FFull;
  constexpr uint64_t kMask = std::endian::native == std::endian::little ? kAlphas : kSwapped;
  std::size_t i = 0;
  for (; i + 8 <= rgba.size(); i += 8) {
    uint64_t word;
    // Copying into a word avoids an unaligned read through a cast pointer.
    std::memcpy(&word, rgba.data() + i, 8);
    if ((word & kMask) != kMask) return false;
  }
  // With whole pixels, what is left after the 8-byte steps is either nothing or one pixel of 4
  // bytes.
  return i == rgba.size() || rgba[i + 3] == 255;
}

// Multiplies in linear light, then encodes again, so a colour byte may exceed its alpha byte:
// white at alpha 128 becomes 188, not 128. Opaque pixels keep their bytes untouched.
void premultiply(MipLevel& level) {
  if (opaque(level.pixels)) return;
  const SrgbTables& t = SrgbTables::get();
  for (std::size_t i = 0; i < level.pixels.size(); i += 4) {
    uint8_t* p = level.pixels.data() + i;
    if (p[3] == 255) continue;
    const float a = t.alpha[p[3]];
    for (int c = 0; c < 3; ++c)
      p[c] = t.encode(std::min(a, std::max(0.0f, t.decode[p[c]] * a)));
  }
}

// Needs both source sides even, so that each target pixel covers exactly four source pixels of
// weight 1.
template <bool Straight>
MipLevel halve_even(const SampleSource& s, uint32_t nw, uint32_t nh) {
  const SrgbTables& t = SrgbTables::get();
  MipLevel out{std::vector<uint8_t>(std::size_t{nw} * nh * 4), nw, nh};
  const std::size_t row = std::size_t{s.width} * 4;
  uint8_t* to = out.pixels.data();
  for (uint32_t y = 0; y < nh; ++y) {
    const uint8_t* top = s.pixels.data() + 2 * y * row;
    const uint8_t* bottom = top + row;
    for (uint32_t x = 0; x < nw; ++x, top += 8, bottom += 8, to += 4) {
      Sample sum;
      sum.add(SampleSource::sample<Straight>(t, top), 1);
      sum.add(SampleSource::sample<Straight>(t, top + 4), 1);
      sum.add(SampleSource::sample<Straight>(t, bottom), 1);
      sum.add(SampleSource::sample<Straight>(t, bottom + 4), 1);
      resolve_pixel(to, t, sum, 4);
    }
  }
  return out;
}

// Area-weighted box filter for odd sides.
template <bool Straight>
MipLevel halve_area(const SampleSource& s, uint32_t nw, uint32_t nh) {
  const SrgbTables& t = SrgbTables::get();
  MipLevel out{std::vector<uint8_t>(std::size_t{nw} * nh * 4), nw, nh};
  uint8_t* to = out.pixels.data();
  const auto w = static_cast<float>(s.width);
  const auto h = static_cast<float>(s.height);
  for (uint32_t oy = 0; oy < nh; ++oy) {
    const float y0 = static_cast<float>(oy) * h / static_cast<float>(nh);
    const float y1 = static_cast<float>(oy + 1) * h / static_cast<float>(nh);
    // The cap keeps float rounding in y1 from reaching a row below the picture; i_end does the
    // same for columns.
    const auto j_end = std::min(s.height, static_cast<uint32_t>(std::ceil(y1)));
    for (uint32_t ox = 0; ox < nw; ++ox) {
      const float x0 = static_cast<float>(ox) * w / static_cast<float>(nw);
      const float x1 = static_cast<float>(ox + 1) * w / static_cast<float>(nw);
      const auto i_end = std::min(s.width, static_cast<uint32_t>(std::ceil(x1)));
      Sample sum;
      for (auto j = static_cast<uint32_t>(std::floor(y0)); j < j_end; ++j) {
        // The overlap of source row j with the target's span y0..y1. Halving 5 rows to 2 gives the
        // first target row 0..2.5, so rows 0 and 1 weigh 1 and row 2 weighs 0.5; the second target
        // row takes the other half.
        const float wy =
            std::min(y1, static_cast<float>(j + 1)) - std::max(y0, static_cast<float>(j));
        for (auto i = static_cast<uint32_t>(std::floor(x0)); i < i_end; ++i) {
          const float wx =
              std::min(x1, static_cast<float>(i + 1)) - std::max(x0, static_cast<float>(i));
          sum.add(s.at<Straight>(t, i, j), wx * wy);
        }
      }
      resolve_pixel(to, t, sum, (x1 - x0) * (y1 - y0));
      to += 4;
    }
  }
  return out;
}

// Halves each side rounding down, but not below 1, so a 5 × 3 level gives 2 × 1 and then 1 × 1.
// The alpha form is chosen here once per level, which keeps that test out of the pixel loops.
MipLevel next_level(const SampleSource& s) {
  const uint32_t nw = std::max(1u, s.width / 2);
  const uint32_t nh = std::max(1u, s.height / 2);
  const bool even = s.width % 2 == 0 && s.height % 2 == 0;
  if (s.straight) return even ? halve_even<true>(s, nw, nh) : halve_area<true>(s, nw, nh);
  return even ? halve_even<false>(s, nw, nh) : halve_area<false>(s, nw, nh);
}

bool valid_rgba(uint32_t width, uint32_t height, std::size_t bytes) {
  return width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide &&
         bytes == uint64_t{width} * height * 4;
}

}  // namespace

base::Result<ImageData> build_mip_chain(uint32_t width, uint32_t height,
                                        std::span<const uint8_t> rgba) {
  // Checked before the copy, so a wrong size costs no allocation.
  if (!valid_rgba(width, height, rgba.size())) return base::err(kBadRgbaSize);
  return build_mip_chain(width, height, std::vector<uint8_t>(rgba.begin(), rgba.end()));
}

base::Result<ImageData> build_mip_chain(uint32_t width, uint32_t height,
                                        std::vector<uint8_t>&& rgba) {
  if (!valid_rgba(width, height, rgba.size())) return base::err(kBadRgbaSize);
  ImageData data;
  // The bit width of the longer side is the number of levels: 5 has 3 bits and gives sides 5, 2,
  // 1. Reserving them keeps the levels in place as the chain grows.
  data.levels.reserve(std::bit_width(std::max(width, height)));
  data.levels.push_back(MipLevel{std::move(rgba), width, height});
  // Level 1 filters the caller's straight pixels, before level 0 is
  // premultiplied in place; later levels filter the level above.
  SampleSource source{data.levels[0].pixels, width, height, true};
  while (data.levels.back().width > 1 || data.levels.back().height > 1) {
    MipLevel next = next_level(source);
    if (data.levels.size() == 1) premultiply(data.levels[0]);
    data.levels.push_back(std::move(next));
    const MipLevel& last = data.levels.back();
    source = SampleSource{last.pixels, last.width, last.height, false};
  }
  // A 1 × 1 picture never enters the loop, so its only level is premultiplied here.
  if (data.levels.size() == 1) premultiply(data.levels[0]);
  return data;
}

}  // namespace tarn
