/*
 * Draws one glyph record over a region in one of four ways: from its outline, by bilinear sampling
 * of the atlas when it is stretched or rotated, from three coverage texels per pixel, or from one.
 * raster_glyph sets up the gamma table, clip and atlas origin once for atlas glyphs, then
 * refreshes the walk's solid columns row by row before it visits the visible spans. Coverage
 * passes through the gamma exponent, scales the fill colour and reaches the pixels through the
 * shared blend functions or, per channel, directly in the frame. Gamma tables and source bytes are
 * cached in the raster context.
 */
#include "tarn/render/cpu_boot/glyph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/int_math.h"
#include "tarn-core/instance_views.h"
#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/cpu_boot/raster/columns.h"
#include "tarn/render/cpu_boot/raster/segments.h"
#include "tarn/render/cpu_boot/vec4_ops.h"

namespace tarn {
namespace {

constexpr size_t kMaxGammaTables = 16;
// Pixel columns below this, and records on the 1/256 grid within it, take
// part in exact float sums.
constexpr uint32_t kGridLimit = 8192;

// True for multiples of 1/256 below 8192 in magnitude: 10.25 passes, 10.1 does not. Such values
// need at most 21 significant bits, so sums with pixel centres in the same range fit a float's 24
// exactly.
bool on_grid(float v) {
  const float scaled = v * 256.0f;
  return std::fabs(v) < float(kGridLimit) && scaled == std::floor(scaled);
}
constexpr size_t kMaxGlyphSources = 8;

// The source bytes of the record's colour after the gamma table, built
// and kept when missing; the oldest of eight makes room.
const GlyphSourceBytes& glyph_sources_for(RasterContext& cx, const Instance& r,
                                          const GammaTable& gamma) {
  // The key is the bit pattern of the colour and exponent, so a match is exact. The returned
  // reference points into cx.glyph_sources and should not be kept past the next call, which may
  // drop or move entries.
  std::array<uint32_t, 4> fill_bits{};
  std::memcpy(fill_bits.data(), &r.fill, sizeof fill_bits);
  for (const GlyphSourceBytes& sources : cx.glyph_sources) {
    if (sources.fill_bits == fill_bits && sources.exponent_bits == gamma.exponent_bits)
      return sources;
  }
  if (cx.glyph_sources.size() == kMaxGlyphSources) cx.glyph_sources.erase(cx.glyph_sources.begin());
  GlyphSourceBytes& sources = cx.glyph_sources.emplace_back();
  sources.fill_bits = fill_bits;
  sources.exponent_bits = gamma.exponent_bits;
  for (size_t t = 0; t < 256; ++t) {
    // No clip factor goes in, so these bytes fit just the columns the clip lets through whole.
    const Vec4 c = scale(r.fill, gamma.values[t]);
    sources.bytes[t] = {to_byte(c.z), to_byte(c.y), to_byte(c.x), to_byte(c.w)};
  }
  return sources;
}

struct GlyphAtlasTexels {
  std::span<const uint8_t> texels;
  [[nodiscard]] float at(int64_t column, int64_t row) const {
    // Texels off the page, or past the end of a shorter span, read as coverage 0, so sampling may
    // step over the page's edge.
    if (column < 0 || row < 0 || column >= kAtlasPageSize || row >= kAtlasPageSize) return 0.0f;
    const uint64_t index = uint64_t(row) * kAtlasPageSize + uint64_t(column);
    return index < texels.size() ? float(texels[index]) : 0.0f;
  }
};

// Per-channel coverage written straight into the frame bytes.
void subpixel_write(RasterContext& cx, uint32_t x, uint32_t y, const Vec4& c, float fr, float fg,
                    float fb, float mean) {
  uint8_t* px = cx.target.pixels + uint64_t{y} * cx.target.pitch + uint64_t{x} * 4;
  // Each colour channel uses its own coverage as its alpha, and the frame's alpha takes the mean.
  // The write ignores cx.depth, so callers must come here only at depth 0.
  const uint8_t sa = to_byte(mean * c.w);
  px[0] = blend_byte(px[0], to_byte(fb * c.w), to_byte(fb * c.z));
  px[1] = blend_byte(px[1], to_byte(fg * c.w), to_byte(fg * c.y));
  px[2] = blend_byte(px[2], to_byte(fr * c.w), to_byte(fr * c.x));
  px[3] = blend_byte(px[3], sa, sa);
}

struct GlyphWalk {
  RasterContext& cx;
  const Instance& r;
  const ClipRecord clip;
  const GlyphAtlasTexels page;
  // Refers into cx.gammas, so no table may be added or dropped there while the walk is in use.
  const GammaTable& gamma;
  const float exponent;
  const int32_t ox, oy;
  // The current row's columns the clip lets through whole, as centres and
  // as whole columns of the region.
  std::pair<float, float> solid{1.0f, 0.0f};
  // Both ranges begin empty: no centre is at least 1 and at most 0, so until a row sets them each
  // pixel takes its clip factor from clip_coverage.
  std::pair<uint32_t, uint32_t> open{};
  // With the record on the 1/256 grid, x + 0.5 − rect.x is exact, so the
  // atlas column of x is x plus this offset.
  const bool grid_x = on_grid(r.rect.x);
  // With ox = 100 and rect.x = 10.25 the offset is 100 + floor(-9.75) = 90, so x = 12 reads column
  // 102, the same as 100 + floor(12.5 - 10.25).
  const int64_t grid_offset = int64_t{ox} + int64_t(std::floor(0.5f - r.rect.x));

  float clip_factor(Point p) const {
    return solid.first <= p.x && p.x <= solid.second ? 1.0f : clip_coverage(clip, p);
  }

  void plain(uint32_t x, uint32_t y, int32_t row) {
    const Point p{float(x) + 0.5f, float(y) + 0.5f};
    const int64_t column = int64_t{ox} + int64_t(std::floor(p.x - r.rect.x));
    const float t = page.at(column, row);
    if (t == 0.0f) return;
    ++cx.stats.glyph_pixels;
    blend(cx, x, y, scale(scale(r.fill, gamma.values[size_t(t)]), clip_factor(p)));
  }

  // A row of `plain` into the frame: where the clip lets all through, the
  // coverage's source bytes from the record's table.
  void plain_row(uint32_t first, uint32_t end, uint32_t y, int32_t row,
                 const GlyphSourceBytes& sources) {
    uint8_t* pixels = cx.target.pixels + uint64_t{y} * cx.target.pitch;
    const auto [open_first, open_end] = open;
    const bool exact = grid_x && end <= kGridLimit;
    // row cannot be negative here, as raster_glyph skips plain rows outside the page. The count
    // below is what the page really holds of this row, down to 0 when its texels end earlier.
    const uint64_t row_at = uint64_t(row) * kAtlasPageSize;
    const int64_t columns = std::clamp<int64_t>(int64_t(page.texels.size()) - int64_t(row_at), 0,
                                                int64_t{kAtlasPageSize});
    // Columns outside the open range may be partly clipped, so they go one by one through plain,
    // here and in the last loop.
    for (uint32_t x = first; x < std::min(open_first, end); ++x)
      plain(x, y, row);
    // The open columns' source bytes, blended a chunk at a time; coverage 0
    // gives no source, chosen without a branch.
    std::array<uint32_t, 64> chunk;
    uint64_t covered = 0;
    const auto take = [&](uint32_t i, uint8_t t) {
      uint32_t word = 0;
      std::memcpy(&word, sources.bytes[t].data(), 4);
      const bool drawn = t != 0;
      chunk[i] = drawn ? word : 0;
      covered += drawn ? 1 : 0;
    };
    for (uint32_t at = std::max(first, open_first); at < std::min(end, open_end);) {
      const uint32_t count = std::min<uint32_t>(std::min(end, open_end) - at, chunk.size());
      if (exact) {
        // The columns inside the page: at + i + offset in [0, columns).
        const int64_t start = int64_t{at} + grid_offset;
        // With start = -3 the first 3 entries lie left of the page and become 0; with start = 2045
        // and 2048 columns just 3 entries are read. The lower limit inside_from keeps the range
        // empty, not reversed, when the chunk lies wholly to the right.
        const auto inside_from = static_cast<uint32_t>(std::clamp<int64_t>(-start, 0, count));
        const auto inside_end =
            static_cast<uint32_t>(std::clamp<int64_t>(columns - start, inside_from, count));
        std::fill_n(chunk.begin(), inside_from, 0u);
        for (uint32_t i = inside_from; i < inside_end; ++i)
          take(i, page.texels[row_at + uint64_t(start + i)]);
        std::fill(chunk.begin() + inside_end, chunk.begin() + count, 0u);
      } else {
        for (uint32_t i = 0; i < count; ++i) {
          const int64_t column = int64_t{ox} + int64_t(std::floor(float(at + i) + 0.5f - r.rect.x));
          take(i, column < 0 || column >= columns ? 0 : page.texels[row_at + uint64_t(column)]);
        }
      }
      // chunk starts uninitialised, but its first count entries have each been set above, to a
      // source or to 0.
      blend_sources(pixels + uint64_t{at} * 4, chunk.data(), count);
      at += count;
    }
    cx.stats.glyph_pixels += covered;
    for (uint32_t x = std::max(first, open_end); x < end; ++x)
      plain(x, y, row);
  }

  void subpixel(uint32_t x, uint32_t y, int32_t row, bool direct) {
    const Point p{float(x) + 0.5f, float(y) + 0.5f};
    // Three neighbouring texels belong to one pixel: pixel 2 of the glyph reads columns ox + 6, ox
    // + 7 and ox + 8.
    const int64_t column = int64_t{ox} + 3 * int64_t(std::floor(p.x - r.rect.x));
    const float t0 = page.at(column, row);
    const float t1 = page.at(column + 1, row);
    const float t2 = page.at(column + 2, row);
    if (t0 == 0.0f && t1 == 0.0f && t2 == 0.0f) return;
    ++cx.stats.glyph_pixels;
    // The exponent applies to the mean of the raw coverages, which differs from the mean of the
    // three gamma values used per channel.
    const float mean = std::pow((t0 + t1 + t2) / 3.0f / 255.0f, exponent);
    const float k = clip_factor(p);
    if (direct) {
      if (mean < 1e-5f) return;
      subpixel_write(cx, x, y, scale(r.fill, k), gamma.values[size_t(t0)], gamma.values[size_t(t1)],
                     gamma.values[size_t(t2)], mean);
      return;
    }
    // Without direct writes the three coverages collapse into their mean, and blend takes care of
    // layer tiles.
    blend(cx, x, y, scale(scale(r.fill, mean), k));
  }

  void filtered(uint32_t x, uint32_t y) {
    Point p{float(x) + 0.5f, float(y) + 0.5f};
    const float angle = r.params.x;
    if (angle != 0.0f) {
      const Point centre{r.rect.x + r.rect.z / 2.0f, r.rect.y + r.rect.w / 2.0f};
      const float dx = p.x - centre.x;
      const float dy = p.y - centre.y;
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      // Turns the pixel centre back about the rect's centre, so that sampling goes on in the
      // unrotated rect: for a quarter turn the offset (0, 10) becomes (10, 0).
      p = Point{centre.x + (c * dx + s * dy), centre.y + (c * dy - s * dx)};
      if (!(r.rect.x <= p.x && p.x < r.rect.x + r.rect.z && r.rect.y <= p.y &&
            p.y < r.rect.y + r.rect.w))
        return;
    }
    // A positive uv.z gives the texel extent stretched over the rect; otherwise one texel matches
    // one pixel. Taking off 0.5 measures from texel centres: 20 texels over a width of 10 put the
    // first pixel at lx = 0.5, an even mix of texels 0 and 1.
    const Point span = r.uv.z > 0.0f ? Point{r.uv.z, r.uv.w} : Point{r.rect.z, r.rect.w};
    const float lx = (p.x - r.rect.x) * span.x / r.rect.z - 0.5f;
    const float ly = (p.y - r.rect.y) * span.y / r.rect.w - 0.5f;
    const float i = std::floor(lx);
    const float j = std::floor(ly);
    const float fx = lx - i;
    const float fy = ly - j;
    // Saturated to 32 bits but held in 64, so adding 1 for the right or lower neighbour cannot
    // overflow.
    const int64_t cx0 = base::saturating_cast<int32_t>(r.uv.x + i);
    const int64_t cy0 = base::saturating_cast<int32_t>(r.uv.y + j);
    const auto T = [&](int64_t c, int64_t rr) { return page.at(cx0 + c, cy0 + rr); };
    float coverage = ((T(1, 1) * fx + T(0, 1) * (1.0f - fx)) * fy +
                      (T(1, 0) * fx + T(0, 0) * (1.0f - fx)) * (1.0f - fy)) /
                     255.0f;
    if (coverage <= 0.0f) return;
    ++cx.stats.glyph_pixels;
    if (exponent != 1.0f) coverage = std::pow(coverage, exponent);
    // p may have been turned back above, so the clip is tested at the pixel's own centre.
    const Point centre{float(x) + 0.5f, float(y) + 0.5f};
    blend(cx, x, y, scale(scale(r.fill, coverage), clip_factor(centre)));
  }
};

// Coverage from the glyph's outline record, box-filtered per pixel (or per
// third of a pixel for red, green and blue).
void raster_outline_glyph(RasterContext& cx, const Instance& r, const PixelRect& region) {
  if (!cx.input.outline_records) return;
  const std::span<const OutlineTexel> records = *cx.input.outline_records;
  const uint32_t record = base::saturating_cast<uint32_t>(r.border.x);
  const uint32_t hint = base::saturating_cast<uint32_t>(r.border.y);
  const OutlineCoverage mode = GlyphView{r}.outline_coverage();
  const float across = mode == OutlineCoverage::SubpixelTexels ? 3.0f : 1.0f;
  const float z = r.radii.w;
  // z is the number of pixels per outline unit, so hw is half a pixel in outline space and third
  // is a third of one: z = 10 gives 0.05 and about 0.033.
  const float hw = 0.5f / z;
  const float third = hw * 2.0f / 3.0f;
  // Per-channel results go straight to the frame, so inside a layer, or with the mode off, the
  // glyph falls back to one coverage per pixel.
  const bool three =
      mode == OutlineCoverage::SubpixelBoxes && cx.input.modes.per_channel_text && cx.depth == 0;
  const float e = r.params.w;
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const auto coverage = [&](float lx, float ly) {
    return outline_coverage(records, record, hint, OutlinePoint{lx, ly}, r.radii.z, r.border.z, hw);
  };
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    // ly falls as y grows, since frame rows run downwards and outline space upwards.
    const float ly = (r.radii.y - (float(y) + 0.5f)) / z;
    for (const auto& [span_first, span_end] : visible_spans(cx, y, region.x0, region.x1))
      for (uint32_t x = span_first; x < span_end; ++x) {
        const Point p{float(x) + 0.5f, float(y) + 0.5f};
        const float lx = (p.x - r.radii.x) / across / z;
        if (three) {
          const float cr = coverage(lx - third, ly);
          const float cg = coverage(lx, ly);
          const float cb = coverage(lx + third, ly);
          const float mean = std::pow((cr + cg + cb) / 3.0f, e);
          if (mean < 1e-5f) continue;
          subpixel_write(cx, x, y, scale(r.fill, clip_coverage(clip, p)), std::pow(cr, e),
                         std::pow(cg, e), std::pow(cb, e), mean);
          continue;
        }
        const float c = coverage(lx, ly);
        // Written as a negated test so that a NaN coverage is skipped too.
        if (!(c > 0.0f)) continue;
        ++cx.stats.glyph_pixels;
        blend(cx, x, y, scale(scale(r.fill, std::pow(c, e)), clip_coverage(clip, p)));
      }
  }
}

}  // namespace

size_t gamma_table_for(std::vector<GammaTable>& cache, float exponent) {
  const uint32_t bits = std::bit_cast<uint32_t>(exponent);
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].exponent_bits == bits) return i;
  }
  // Dropping the oldest table moves the others down by one, so an index from an earlier call may
  // no longer name the same table.
  if (cache.size() == kMaxGammaTables) cache.erase(cache.begin());
  GammaTable table;
  table.exponent_bits = bits;
  for (int i = 0; i < 256; ++i) {
    const float v = float(i) / 255.0f;
    table.values[size_t(i)] = exponent == 1.0f ? v : std::pow(v, exponent);
  }
  cache.push_back(table);
  return cache.size() - 1;
}

void raster_glyph(RasterContext& cx, const Instance& r, const PixelRect& region) {
  if (GlyphView{r}.from_outline()) {
    raster_outline_glyph(cx, r, region);
    return;
  }
  const uint64_t page_index = base::saturating_cast<uint64_t>(r.params.z);
  if (page_index >= cx.input.atlas_pages.size()) return;
  // A stretched or rotated glyph is filtered even if it is marked for subpixel texels, because
  // those are read one whole triple per pixel.
  const bool filtered = r.uv.z > 0.0f || r.params.x != 0.0f;
  const bool subpixel = !filtered && r.radii.x > 0.5f;
  const bool direct = subpixel && cx.input.modes.per_channel_text && cx.depth == 0;
  const size_t table = gamma_table_for(cx.gammas, r.params.w);
  GlyphWalk walk{cx,
                 r,
                 decode_clip(r, cx.input.modes.clip_stops),
                 GlyphAtlasTexels{cx.input.atlas_pages[page_index]},
                 cx.gammas[table],
                 r.params.w,
                 base::saturating_cast<int32_t>(r.uv.x),
                 base::saturating_cast<int32_t>(r.uv.y)};
  const ClipSolidRows clip_rows(walk.clip);
  const bool plain = !filtered && !subpixel;
  // The byte table serves plain glyphs drawn into the frame; in a layer the same glyphs go through
  // plain, which keeps the colour in floats.
  const GlyphSourceBytes* sources =
      plain && cx.depth == 0 ? &glyph_sources_for(cx, r, cx.gammas[table]) : nullptr;
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const int64_t row64 = int64_t{walk.oy} + int64_t(std::floor(float(y) + 0.5f - r.rect.y));
    const auto row = static_cast<int32_t>(std::clamp<int64_t>(row64, INT32_MIN, INT32_MAX));
    // Beyond saving work, this check guards plain_row, which turns row into an unsigned index. The
    // other two ways read through at, which checks bounds itself.
    if (plain && (row < 0 || row >= int32_t(kAtlasPageSize))) continue;
    const std::pair<float, float> solid = clip_rows.at(float(y) + 0.5f);
    // The open columns depend on the solid interval and the region's fixed sides, so they are
    // worked out again just when that interval changes. walk.solid must be updated after this
    // comparison.
    if (y == region.y0 || solid != walk.solid)
      walk.open = clip_open_columns(solid.first, solid.second, region.x0, region.x1);
    walk.solid = solid;
    for (const auto& [span_first, span_end] : visible_spans(cx, y, region.x0, region.x1)) {
      if (sources != nullptr) {
        walk.plain_row(span_first, span_end, y, row, *sources);
        continue;
      }
      for (uint32_t x = span_first; x < span_end; ++x) {
        if (filtered) {
          walk.filtered(x, y);
        } else if (subpixel) {
          walk.subpixel(x, y, row, direct);
        } else {
          walk.plain(x, y, row);
        }
      }
    }
  }
}

}  // namespace tarn
