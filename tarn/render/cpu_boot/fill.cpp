#include "tarn/render/cpu_boot/fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarn/render/cpu_boot/raster/segments.h"

namespace tarn {
namespace {

uint8_t* frame_pixel(const RasterContext& cx, uint32_t x, uint32_t y) {
  return cx.target.pixels + uint64_t{y} * cx.target.pitch + uint64_t{x} * 4;
}

Vec4& tile_texel(RasterContext& cx, uint32_t x, uint32_t y) {
  return cx.tiles[cx.depth - 1]->texels[(x - cx.bin.x0) + (y - cx.bin.y0) * kBinWidth];
}

// Rounds v in [0, 255] to the nearest integer, ties to even, as nearbyint
// does in the default rounding mode: 2^23 added leaves no fraction bits.
// One add and one subtract instead of a call per channel.
[[gnu::always_inline]] inline float round_byte(float v) {
  return (v + 0x1p23f) - 0x1p23f;
}

[[gnu::always_inline]] inline float byte_value(float v) {
  return round_byte(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

// BGRA bytes of a colour, rounded.
// Inlined into the per-pixel blend, which runs for every edge and glyph
// pixel.
[[gnu::always_inline]] inline std::array<uint8_t, 4> source_bytes(const Vec4& c) {
  const auto byte = [](float v) { return static_cast<uint8_t>(byte_value(v)); };
  return {byte(c.z), byte(c.y), byte(c.x), byte(c.w)};
}

[[gnu::always_inline]] inline void blend_bytes(uint8_t* px, const std::array<uint8_t, 4>& s) {
  for (size_t i = 0; i < 4; ++i)
    px[i] = blend_byte(px[i], s[3], s[i]);
}

using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Words8 = uint16_t __attribute__((vector_size(16)));

// blend_byte over eight bytes at once; every step stays below 2^16.
Words8 blend_words(Words8 old, uint16_t keep, Words8 source) {
  const Words8 t = old * keep + 128;
  const Words8 sum = source + ((t + (t >> 8)) >> 8);
  return sum > 255 ? Words8{} + 255 : sum;
}

Words8 blend_words(Words8 old, Words8 keep, Words8 source) {
  const Words8 t = old * keep + 128;
  const Words8 sum = source + ((t + (t >> 8)) >> 8);
  return sum > 255 ? Words8{} + 255 : sum;
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// blend_words over four pixels, in two halves of two (one SSE2 register of
// words each).
Bytes16 blend_four(Bytes16 old, Words8 keep_low, Words8 keep_high, Words8 source_low,
                   Words8 source_high) {
  Bytes8 low, high;
  std::memcpy(&low, &old, 8);
  std::memcpy(&high, reinterpret_cast<const uint8_t*>(&old) + 8, 8);
  const Bytes8 out_low = __builtin_convertvector(
      blend_words(__builtin_convertvector(low, Words8), keep_low, source_low), Bytes8);
  const Bytes8 out_high = __builtin_convertvector(
      blend_words(__builtin_convertvector(high, Words8), keep_high, source_high), Bytes8);
  Bytes16 out;
  std::memcpy(&out, &out_low, 8);
  std::memcpy(reinterpret_cast<uint8_t*>(&out) + 8, &out_high, 8);
  return out;
}

// One colour over `count` neighbouring pixels, four and then two at a
// time.
void blend_run(uint8_t* first, uint32_t count, const std::array<uint8_t, 4>& s) {
  const auto keep = static_cast<uint16_t>(255 - s[3]);
  const Words8 source{s[0], s[1], s[2], s[3], s[0], s[1], s[2], s[3]};
  const Words8 keeps = Words8{} + keep;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint8_t* px = first + uint64_t{i} * 4;
    Bytes16 old;
    std::memcpy(&old, px, sizeof old);
    const Bytes16 out = blend_four(old, keeps, keeps, source, source);
    std::memcpy(px, &out, sizeof out);
  }
  for (; i + 2 <= count; i += 2) {
    uint8_t* px = first + uint64_t{i} * 4;
    Bytes8 old;
    std::memcpy(&old, px, sizeof old);
    const Bytes8 out = __builtin_convertvector(
        blend_words(__builtin_convertvector(old, Words8), keep, source), Bytes8);
    std::memcpy(px, &out, sizeof out);
  }
  if (i < count) blend_bytes(first + uint64_t{i} * 4, s);
}

Vec4 add_scaled(const Vec4& q, const Vec4& texel, float w) {
  return Vec4{q.x + w * texel.x, q.y + w * texel.y, q.z + w * texel.z, q.w + w * texel.w};
}

void blend_tile(RasterContext& cx, Vec4& texel, const Vec4& colour) {
  const HalfRounding mode = cx.input.modes.half_rounding;
  const Vec4 q = raster_span_color(colour, mode);
  const float w = cx.tiles[cx.depth - 1]->additive ? 1.0f : 1.0f - q.w;
  texel = raster_span_color(add_scaled(q, texel, w), mode);
}

float hole_factor(const Vec4& hole, float px, float py) {
  const float r0 = hole.z;
  const float r1 = hole.w;
  if (r1 <= 0.0f) return 1.0f;
  const float d = std::hypot(px - hole.x, py - hole.y);
  return std::clamp((d - (r0 + r1) / 2.0f) / std::max(r1 - r0, 1.0f) + 0.5f, 0.0f, 1.0f);
}

}  // namespace

void blend_sources(uint8_t* first, const uint32_t* sources, uint32_t count) {
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    if ((sources[i] | sources[i + 1] | sources[i + 2] | sources[i + 3]) == 0) continue;
    Bytes8 low, high;
    std::memcpy(&low, sources + i, sizeof low);
    std::memcpy(&high, sources + i + 2, sizeof high);
    const Words8 wide_low = __builtin_convertvector(low, Words8);
    const Words8 wide_high = __builtin_convertvector(high, Words8);
    const Words8 alphas{3, 3, 3, 3, 7, 7, 7, 7};
    uint8_t* px = first + uint64_t{i} * 4;
    Bytes16 old;
    std::memcpy(&old, px, sizeof old);
    const Bytes16 out = blend_four(old, 255 - __builtin_shuffle(wide_low, alphas),
                                   255 - __builtin_shuffle(wide_high, alphas), wide_low, wide_high);
    std::memcpy(px, &out, sizeof out);
  }
  for (; i + 2 <= count; i += 2) {
    if ((sources[i] | sources[i + 1]) == 0) continue;
    Bytes8 source;
    std::memcpy(&source, sources + i, sizeof source);
    const Words8 wide = __builtin_convertvector(source, Words8);
    const Words8 keep = 255 - __builtin_shuffle(wide, Words8{3, 3, 3, 3, 7, 7, 7, 7});
    uint8_t* px = first + uint64_t{i} * 4;
    Bytes8 old;
    std::memcpy(&old, px, sizeof old);
    const Bytes8 out = __builtin_convertvector(
        blend_words(__builtin_convertvector(old, Words8), keep, wide), Bytes8);
    std::memcpy(px, &out, sizeof out);
  }
  if (i < count) {
    std::array<uint8_t, 4> s;
    std::memcpy(s.data(), sources + i, 4);
    blend_bytes(first + uint64_t{i} * 4, s);
  }
}

void store_pixel_run(uint8_t* first, uint32_t count, const std::array<uint8_t, 4>& bgra) {
  uint32_t word = 0;
  std::memcpy(&word, bgra.data(), 4);
  // Four pixels a store: one SSE2 register.
  using Words4 = uint32_t __attribute__((vector_size(16)));
  const Words4 four = Words4{} + word;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
    std::memcpy(first + uint64_t{i} * 4, &four, sizeof four);
  for (; i < count; ++i)
    std::memcpy(first + uint64_t{i} * 4, &word, 4);
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(byte_value(v));
}

void blend(RasterContext& cx, uint32_t x, uint32_t y, const Vec4& c) {
  if (cx.depth > 0) {
    blend_tile(cx, tile_texel(cx, x, y), c);
    return;
  }
  if (std::max({c.x, c.y, c.z, c.w}) * 255.0f <= 0.5f) return;
  blend_bytes(frame_pixel(cx, x, y), source_bytes(c));
}

void fill_span(RasterContext& cx, uint32_t first, uint32_t end, uint32_t y, const Vec4& c) {
  if (first >= end) return;
  cx.stats.span_pixels += end - first;
  if (cx.depth > 0) {
    LayerTile& tile = *cx.tiles[cx.depth - 1];
    const Vec4 q = raster_span_color(c, cx.input.modes.half_rounding);
    for (uint32_t x = first; x < end; ++x) {
      Vec4& texel = tile_texel(cx, x, y);
      if (q.w == 1.0f && !tile.additive) {
        texel = q;
      } else {
        const float w = tile.additive ? 1.0f : 1.0f - q.w;
        texel = raster_span_color(add_scaled(q, texel, w), cx.input.modes.half_rounding);
      }
    }
    return;
  }
  const std::array<uint8_t, 4> s = source_bytes(c);
  if (s[3] == 255) {
    store_pixel_run(frame_pixel(cx, first, y), end - first, s);
    return;
  }
  if (s == std::array<uint8_t, 4>{}) return;
  blend_run(frame_pixel(cx, first, y), end - first, s);
}

void blend_span(RasterContext& cx, uint32_t first, uint32_t end, uint32_t y, const Vec4& c) {
  if (cx.depth == 0) {
    // fill_span's bytes are blend's: an opaque source replaces, one that
    // rounds to nothing leaves the pixel as it is.
    fill_span(cx, first, end, y, c);
    return;
  }
  for (uint32_t x = first; x < end; ++x)
    blend(cx, x, y, c);
}

void open_layer(RasterContext& cx, uint32_t instance) {
  const uint32_t scope = cx.layout.plan.scope_of[instance];
  if (scope == kNoLayer) return;
  const LayerRecord& layer = cx.layout.plan.layers[scope];
  if (layer.mode != LayerMode::Layer) return;
  if (cx.tiles.size() <= cx.depth) cx.tiles.push_back(std::make_unique<LayerTile>());
  LayerTile& tile = *cx.tiles[cx.depth];
  tile.texels.fill(Vec4{});
  tile.layer = scope;
  tile.additive = layer.additive;
  ++cx.depth;
}

void close_layer(RasterContext& cx, const PixelRect& region) {
  if (cx.depth == 0) return;
  --cx.depth;
  const LayerTile& tile = *cx.tiles[cx.depth];
  const LayerRecord& layer = cx.layout.plan.layers[tile.layer];
  const Instance& opener = cx.input.instances[layer.open];
  const ClipRecord clip = decode_clip(opener, cx.input.modes.clip_stops);
  const float opacity = opener.fill.w;
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    for (const auto& [span_first, span_end] : visible_spans(cx, y, region.x0, region.x1))
      for (uint32_t x = span_first; x < span_end; ++x) {
        Vec4 t = tile.texels[(x - cx.bin.x0) + (y - cx.bin.y0) * kBinWidth];
        if (tile.additive) {
          t = Vec4{std::clamp(t.x, 0.0f, 1.0f), std::clamp(t.y, 0.0f, 1.0f),
                   std::clamp(t.z, 0.0f, 1.0f), std::clamp(t.w, 0.0f, 1.0f)};
        }
        const Point p{float(x) + 0.5f, float(y) + 0.5f};
        const float k = clip_coverage(clip, p);
        const float h = hole_factor(layer.hole, p.x, p.y);
        const Vec4 c{t.x * opacity * k * h, t.y * opacity * k * h, t.z * opacity * k * h,
                     t.w * opacity * k * h};
        if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f && c.w == 0.0f) continue;
        blend(cx, x, y, c);
      }
  }
}

}  // namespace tarn
