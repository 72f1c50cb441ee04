/*
 * Blends premultiplied colours source-over into the frame's BGRA8 bytes when cx.depth is 0, and
 * otherwise into the float texels of the top layer tile. Frame writes round the colour to bytes
 * first and then blend in 16-bit integer lanes, so single pixels, runs and per-pixel sources share
 * the same arithmetic. Tile writes stay in floats and pass through raster_span_color. open_layer
 * clears a tile and raises the depth; close_layer lowers the depth before it blends that tile's
 * texels, so they land in the parent tile or the frame.
 */
#include "tarn/render/cpu_boot/fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarn/render/cpu_boot/raster/segments.h"

namespace tarn {
namespace {

uint8_t* frame_pixel(const RasterContext& cx, uint32_t x, uint32_t y) {
  return cx.target.pixels + uint64_t{y} * cx.target.pitch + uint64_t{x} * 4;
}

// Needs an open layer, since depth - 1 picks the top tile. x and y are frame coordinates and must
// lie inside the current bin, because the tile is indexed from the bin's corner.
Vec4& tile_texel(RasterContext& cx, uint32_t x, uint32_t y) {
  return cx.tiles[cx.depth - 1]->texels[(x - cx.bin.x0) + (y - cx.bin.y0) * kBinWidth];
}

// Rounds v in [0, 255] to the nearest integer, ties to even, as nearbyint
// does in the default rounding mode: 2^23 added leaves no fraction bits.
// One add and one subtract instead of a call per channel.
[[gnu::always_inline]] inline float round_byte(float v) {
  // Floats from 2^23 up to 2^24 are 1 apart, so the addition itself does the rounding: 2.5 gives 2
  // and 3.5 gives 4. Letting the compiler reassociate the two steps would cancel them and return v
  // unrounded.
  return (v + 0x1p23f) - 0x1p23f;
}

[[gnu::always_inline]] inline float byte_value(float v) {
  return round_byte(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

// BGRA bytes of a colour, rounded.
std::array<uint8_t, 4> source_bytes(const Vec4& c) {
  const auto byte = [](float v) { return static_cast<uint8_t>(byte_value(v)); };
  return {byte(c.z), byte(c.y), byte(c.x), byte(c.w)};
}

using Words8 = uint16_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Bytes 0–7 and 8–15 as words, and words (at most 510) back to bytes,
// 255 for those above: one unpack and one saturating pack on SSE2.
#if defined(__SSE2__)
Words8 widen_low(Bytes16 b) {
  return reinterpret_cast<Words8>(
      _mm_unpacklo_epi8(reinterpret_cast<__m128i>(b), _mm_setzero_si128()));
}
Words8 widen_high(Bytes16 b) {
  return reinterpret_cast<Words8>(
      _mm_unpackhi_epi8(reinterpret_cast<__m128i>(b), _mm_setzero_si128()));
}
// The pack reads its words as signed, so a word of 0x8000 or more would become 0 instead of 255;
// the limit of 510 keeps well below that.
Bytes16 narrow(Words8 low, Words8 high) {
  return reinterpret_cast<Bytes16>(
      _mm_packus_epi16(reinterpret_cast<__m128i>(low), reinterpret_cast<__m128i>(high)));
}
#else
using Bytes8 = uint8_t __attribute__((vector_size(8)));
Words8 widen_low(Bytes16 b) {
  return __builtin_convertvector(__builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7), Words8);
}
Words8 widen_high(Bytes16 b) {
  return __builtin_convertvector(__builtin_shufflevector(b, b, 8, 9, 10, 11, 12, 13, 14, 15),
                                 Words8);
}
Bytes16 narrow(Words8 low, Words8 high) {
  // The conversion keeps just the low eight bits, so the clamp has to come first: 300 would
  // otherwise turn into 44.
  const Bytes8 l = __builtin_convertvector(low > 255 ? Words8{} + 255 : low, Bytes8);
  const Bytes8 h = __builtin_convertvector(high > 255 ? Words8{} + 255 : high, Bytes8);
  return __builtin_shufflevector(l, h, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
#endif

// blend_byte over eight bytes at once, before the clamp to 255 that
// `narrow` makes; every step stays below 2^16.
Words8 blend_words(Words8 old, Words8 keep, Words8 source) {
  // t is at most 255 × 255 + 128 = 65153, and adding t >> 8 brings it to 65407, still within 16
  // bits. For old 200, keep 127 and source 64, t is 25528, the shifted sum gives 100 and the
  // result is 164.
  const Words8 t = old * keep + 128;
  return source + ((t + (t >> 8)) >> 8);
}

// Up to four neighbouring pixels in the low lanes of one register, loaded
// and stored as one word, so that no byte past them is touched and no
// narrower store is read back wider.
using Lanes2 = uint64_t __attribute__((vector_size(16)));
using Lanes4 = uint32_t __attribute__((vector_size(16)));

template <uint32_t kPixels>
Bytes16 load_pixels(const void* from) {
  if constexpr (kPixels == 4) {
    Bytes16 v;
    std::memcpy(&v, from, sizeof v);
    return v;
  } else if constexpr (kPixels == 2) {
    uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return reinterpret_cast<Bytes16>(Lanes2{word, 0});
  } else {
    uint32_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return reinterpret_cast<Bytes16>(Lanes4{word, 0, 0, 0});
  }
}
template <uint32_t kPixels>
void store_pixels(void* to, Bytes16 v) {
  if constexpr (kPixels == 4) {
    std::memcpy(to, &v, sizeof v);
  } else if constexpr (kPixels == 2) {
    const uint64_t word = reinterpret_cast<Lanes2>(v)[0];
    std::memcpy(to, &word, sizeof word);
  } else {
    const uint32_t word = reinterpret_cast<Lanes4>(v)[0];
    std::memcpy(to, &word, sizeof word);
  }
}

// The keep factors, 255 − alpha, of two pixels' source words.
Words8 keep_of(Words8 sources) {
  // In BGRA order words 3 and 7 are the two alphas; each is spread over the four channels of its
  // own pixel.
  return 255 - __builtin_shuffle(sources, Words8{3, 3, 3, 3, 7, 7, 7, 7});
}

// Source-over of kPixels per-pixel sources onto as many frame pixels.
template <uint32_t kPixels>
void blend_group(uint8_t* px, const uint32_t* sources) {
  const Bytes16 source = load_pixels<kPixels>(sources);
  const Words8 low = widen_low(source);
  const Words8 high = widen_high(source);
  const Bytes16 old = load_pixels<kPixels>(px);
  store_pixels<kPixels>(px, narrow(blend_words(widen_low(old), keep_of(low), low),
                                   blend_words(widen_high(old), keep_of(high), high)));
}

// One source, as the words of two pixels and its keep factor, over
// kPixels frame pixels.
template <uint32_t kPixels>
void blend_group(uint8_t* px, Words8 source, Words8 keep) {
  const Bytes16 old = load_pixels<kPixels>(px);
  // With one or two pixels the upper half of the register holds none, so zeros replace the second
  // blend and store_pixels drops them.
  store_pixels<kPixels>(
      px, narrow(blend_words(widen_low(old), keep, source),
                 kPixels > 2 ? blend_words(widen_high(old), keep, source) : Words8{}));
}

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));

// source_bytes in words, twice over (two pixels of one colour), computed
// lane by lane with the same float steps.
Words8 source_words(const Vec4& c) {
  Floats4 v = Floats4{c.z, c.y, c.x, c.w} * 255.0f;
  // A vector comparison gives a mask per lane, so these two selects clamp all four channels to [0,
  // 255] without a branch.
  v = v < 0.0f ? Floats4{} : (255.0f < v ? Floats4{} + 255.0f : v);
  v = (v + 0x1p23f) - 0x1p23f;
  const Words8 words = reinterpret_cast<Words8>(__builtin_convertvector(v, Ints4));
  // Each 32-bit lane holds at most 255, so on a little-endian machine its low word is the whole
  // value: words 0, 2, 4 and 6 are B, G, R and A.
  return __builtin_shuffle(words, Words8{0, 2, 4, 6, 0, 2, 4, 6});
}

Vec4 add_scaled(const Vec4& q, const Vec4& texel, float w) {
  return Vec4{q.x + w * texel.x, q.y + w * texel.y, q.z + w * texel.z, q.w + w * texel.w};
}

// The weight comes from the alpha after raster_span_color, not from the colour passed in, and the
// sum goes through the same function before it is stored. An additive tile keeps the old texel
// whole, so its channels can grow past 1 until close_layer clamps them.
void blend_tile(RasterContext& cx, Vec4& texel, const Vec4& colour) {
  const HalfRounding mode = cx.input.modes.half_rounding;
  const Vec4 q = raster_span_color(colour, mode);
  const float w = cx.tiles[cx.depth - 1]->additive ? 1.0f : 1.0f - q.w;
  texel = raster_span_color(add_scaled(q, texel, w), mode);
}

// hole holds a centre and two radii. The factor climbs from 0 inside to 1 outside over a ramp
// centred between the radii and at least one pixel wide: with radii 10 and 14, distance 10 gives
// 0, 12 gives 0.5 and 14 gives 1. An outer radius of 0 or less means no hole.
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
    // A zero source leaves its pixel unchanged, so a group of zeros is skipped without reading the
    // frame. In a mixed group the zero words go through the blend and still give back the old
    // bytes.
    if ((sources[i] | sources[i + 1] | sources[i + 2] | sources[i + 3]) == 0) continue;
    blend_group<4>(first + uint64_t{i} * 4, sources + i);
  }
  // At most three pixels are left here, so a count of 7 is done as 4 + 2 + 1 and nothing beyond
  // the run is read or written.
  if (count - i >= 2) {
    if ((sources[i] | sources[i + 1]) != 0) blend_group<2>(first + uint64_t{i} * 4, sources + i);
    i += 2;
  }
  if (i < count && sources[i] != 0) blend_group<1>(first + uint64_t{i} * 4, sources + i);
}

void blend_run(uint8_t* first, uint32_t count, const std::array<uint8_t, 4>& s) {
  const Words8 source{s[0], s[1], s[2], s[3], s[0], s[1], s[2], s[3]};
  const Words8 keep = Words8{} + static_cast<uint16_t>(255 - s[3]);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
    blend_group<4>(first + uint64_t{i} * 4, source, keep);
  if (count - i >= 2) {
    blend_group<2>(first + uint64_t{i} * 4, source, keep);
    i += 2;
  }
  if (i < count) blend_group<1>(first + uint64_t{i} * 4, source, keep);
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
  // A largest channel of at most half a byte step rounds to 0 with ties to even, so all four
  // source bytes would be 0 and the pixel would stay as it is.
  if (std::max({c.x, c.y, c.z, c.w}) * 255.0f <= 0.5f) return;
  const Words8 source = source_words(c);
  blend_group<1>(frame_pixel(cx, x, y), source, keep_of(source));
}

void fill_span(RasterContext& cx, uint32_t first, uint32_t end, uint32_t y, const Vec4& c) {
  // Has to come before the count: end - first is unsigned and would wrap for a reversed span.
  if (first >= end) return;
  cx.stats.span_pixels += end - first;
  if (cx.depth > 0) {
    LayerTile& tile = *cx.tiles[cx.depth - 1];
    const Vec4 q = raster_span_color(c, cx.input.modes.half_rounding);
    for (uint32_t x = first; x < end; ++x) {
      Vec4& texel = tile_texel(cx, x, y);
      // At alpha 1 the weight of the old texel is 0, so it can be replaced outright; an additive
      // tile still has to sum.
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
  // An alpha byte of 255 leaves a keep factor of 0, so the run is stored without reading the
  // frame. The rounded byte decides: alpha 0.999 is 254.7 and counts as opaque.
  if (s[3] == 255) {
    store_pixel_run(frame_pixel(cx, first, y), end - first, s);
    return;
  }
  // All four bytes must be 0 to skip the run; a source with alpha 0 but some colour still adds to
  // the frame.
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
  // Unlike fill_span, blend passes the sum through raster_span_color even for an opaque colour,
  // and it does not count span_pixels.
  for (uint32_t x = first; x < end; ++x)
    blend(cx, x, y, c);
}

void open_layer(RasterContext& cx, uint32_t instance) {
  const uint32_t scope = cx.layout.plan.scope_of[instance];
  if (scope == kNoLayer) return;
  const LayerRecord& layer = cx.layout.plan.layers[scope];
  // No tile is opened for other modes and the depth stays put. close_layer pops whatever tile is
  // on top, so it must be called just for scopes that got past this line.
  if (layer.mode != LayerMode::Layer) return;
  if (cx.tiles.size() <= cx.depth) cx.tiles.push_back(std::make_unique<LayerTile>());
  LayerTile& tile = *cx.tiles[cx.depth];
  // Tiles stay in cx.tiles after close_layer and are reused at the same depth, so the previous
  // layer's texels have to be wiped here.
  tile.texels.fill(Vec4{});
  tile.layer = scope;
  tile.additive = layer.additive;
  ++cx.depth;
}

void close_layer(RasterContext& cx, const PixelRect& region) {
  if (cx.depth == 0) return;
  // Must precede the blend calls below, which would otherwise write into the tile being read. The
  // tile itself stays allocated, so the reference taken next remains valid.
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
        // Sums are clamped before opacity applies: a sum of 1.5 at opacity 0.5 gives 0.5, not
        // 0.75.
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
