/*
 * Paints the listed bins of a frame into the target on the painting threads. Neighbouring bins are
 * joined into runs, and the records are cut into passes at each backdrop blur, because a blur
 * reads pixels that the records before it must have finished. In a pass every participant claims
 * runs, gathers the records its run meets and hands each one, in paint order, to the walker for
 * its kind. The walkers go row by row over the parts no cover hides, fill flat stretches as spans
 * and shade the remaining pixels singly. Each participant counts into its own context and adds its
 * counts to the pass at the end.
 */
#include "tarn/render/cpu_boot/raster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/int_math.h"
#include "tarn/render/cpu_boot/backdrop.h"
#include "tarn/render/cpu_boot/box_rows.h"
#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/cpu_boot/glyph.h"
#include "tarn/render/cpu_boot/raster/columns.h"
#include "tarn/render/cpu_boot/raster/segments.h"
#include "tarn/render/cpu_boot/shadow_masks.h"
#include "tarn/render/cpu_boot/vec4_ops.h"

namespace tarn {
namespace {

// Tests all four channels exactly, so a colour with alpha 0 but some red left is still blended.
// Callers use it to drop pixels before they are counted or clipped.
bool is_zero(const Vec4& c) {
  return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f && c.w == 0.0f;
}
// The clip along one pixel row: between lo and hi its coverage is exactly 1, and only points
// outside that range pay for clip_coverage. Only x is compared, so at() must be given points of
// the row that lo and hi were taken from. The clip is held by reference and must outlive the row.
struct ClipRow {
  const ClipRecord& clip;
  float lo, hi;
  [[nodiscard]] float at(Point p) const {
    return lo <= p.x && p.x <= hi ? 1.0f : clip_coverage(clip, p);
  }
};

// The interior shape of the kinds that are flat inside one.
std::optional<InteriorShape> interior_shape(const Instance& r, InstanceKind kind) {
  if (kind == InstanceKind::Box) return box_interior_shape(r);
  // Kinds without an interior give no shape, and walk_shape then shades every visible pixel.
  if (kind != InstanceKind::VerticalGradient && kind != InstanceKind::GradientStop)
    return std::nullopt;
  // The record stores left, top, width and height while the shape takes edges: a rect of 10, 20,
  // 100, 40 becomes 10, 20, 110, 60. The inset is at least half a pixel.
  InteriorShape shape{Vec4{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w},
                      {r.radii.x, r.radii.y, r.radii.z, r.radii.w},
                      std::max(r.params.z, 0.5f),
                      true};
  if (kind == InstanceKind::VerticalGradient && r.params.x > 0.0f) shape.inset += r.params.x;
  return shape;
}

// Shades one pixel at its centre and weighs it by the clip. It doesn't look at covers, so callers
// pass only columns from visible_spans. A pixel counts as shaded once its colour is not zero, even
// if the clip then removes it.
void shade_edge(RasterContext& cx, const Instance& r, InstanceKind kind, const ClipRow& clip,
                uint32_t x, uint32_t y) {
  const Point p{float(x) + 0.5f, float(y) + 0.5f};
  const Vec4 colour = shade_vector(r, kind, p);
  if (is_zero(colour)) return;
  ++cx.stats.shaded_pixels;
  const float k = clip.at(p);
  if (k <= 0.0f) return;
  blend(cx, x, y, scale(colour, k));
}

// Splits each visible span into a left edge, a solid middle and a right edge. The middle lies
// inside both the shape and the fully open part of the clip, so it needs neither edge shading nor
// clip coverage.
void walk_shape(RasterContext& cx, const Instance& r, InstanceKind kind, const PixelRect& region) {
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const ClipSolidRows clip_rows(clip);
  const std::optional<InteriorShape> shape = interior_shape(r, kind);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const RowSpans spans = visible_spans(cx, y, region.x0, region.x1);
    if (spans.count == 0) continue;
    const float cy = float(y) + 0.5f;
    const auto [lo, hi] = clip_rows.at(cy);
    const ClipRow row{clip, lo, hi};
    Vec4 colour = r.fill;
    // Without a params.x width the gradient's colour depends on y alone, so one mix serves the
    // whole row. With rect.y 10 and height 20, row 14 has its centre at 14.5 and mixes at 4.5 / 20
    // = 0.225. The max with 1 avoids dividing by a zero height.
    if (kind == InstanceKind::VerticalGradient && r.params.x <= 0.0f) {
      colour =
          mix(r.fill, r.uv, std::clamp((cy - r.rect.y) / std::max(r.rect.w, 1.0f), 0.0f, 1.0f));
    }
    // The position along the gradient is linear in x, so its values at the region's first and last
    // pixel centres bound the whole row. If both ends lie outside the segment on the same side, no
    // pixel of the row can be in it.
    if (kind == InstanceKind::GradientStop && r.uv.z <= 0.0f) {
      const float cx0 = r.rect.x + r.rect.z / 2.0f;
      const float cy0 = r.rect.y + r.rect.w / 2.0f;
      const float ta = 0.5f + r.uv.x * (float(region.x0) + 0.5f - cx0) + r.uv.y * (cy - cy0);
      const float tb = 0.5f + r.uv.x * (float(region.x1) - 0.5f - cx0) + r.uv.y * (cy - cy0);
      // The bounds are stored with 2 added, and a value under 1.5 means there is no bound:
      // params.x of 2.25 starts the segment at 0.25, so a row running from 0.1 to 0.2 is skipped.
      // A position equal to the start is kept, one equal to the end is not.
      if (r.params.x >= 1.5f && r.params.x - 2.0f > ta && r.params.x - 2.0f > tb) continue;
      if (r.params.w >= 1.5f && r.params.w - 2.0f <= ta && r.params.w - 2.0f <= tb) continue;
    }
    // With both left at region.x1 the solid part is empty and the first edge loop below takes the
    // whole span.
    uint32_t f = region.x1;
    uint32_t g = region.x1;
    if (shape) {
      const auto [sl, sr] = solid_span(*shape, cy);
      std::tie(f, g) =
          pixel_centres_between(std::max(lo, sl), std::min(hi, sr), region.x0, region.x1);
    }
    for (const auto& [s, e] : spans) {
      // Clamps the solid columns into this span. For solid 20 to 50, the span 10 to 40 gets edge
      // 10 to 20 and solid 20 to 40, while the span 60 to 70 gets an empty solid part at 60 and is
      // shaded whole by the last loop.
      const uint32_t solid_first = std::min(std::max(f, s), e);
      const uint32_t solid_end = std::max(std::min(g, e), solid_first);
      for (uint32_t x = s; x < solid_first; ++x)
        shade_edge(cx, r, kind, row, x, y);
      // A gradient segment changes colour from pixel to pixel even in its interior, so it can't be
      // one fill. It still skips the clip, which is fully open here.
      if (kind == InstanceKind::GradientStop) {
        for (uint32_t x = solid_first; x < solid_end; ++x) {
          const Vec4 c = shade_gradient_segment(r, {float(x) + 0.5f, cy}, false);
          if (!is_zero(c)) blend(cx, x, y, c);
        }
      } else {
        fill_span(cx, solid_first, solid_end, y, colour);
      }
      for (uint32_t x = solid_end; x < e; ++x)
        shade_edge(cx, r, kind, row, x, y);
    }
  }
}

using Columns = std::pair<uint32_t, uint32_t>;

// Column ranges are half open, so an empty range holds nothing wherever it lies.
bool holds(const Columns& columns, uint32_t x) {
  return columns.first <= x && x < columns.second;
}

Columns unclipped_columns(float lo, float hi, const PixelRect& region) {
  return clip_open_columns(lo, hi, region.x0, region.x1);
}

// How the columns of one row of a kind 0 record are drawn, each way over
// a run of columns.
enum class BoxColumn : uint8_t { Unreached, Solid, LeftRun, RightRun, Shaded };

// One row of a box with its column ranges and the colours of its two straight runs. The ranges may
// overlap; way() settles which one wins.
struct BoxRow {
  const Instance& r;
  uint32_t y;
  BoxRowColumns columns;
  Columns solid;
  Columns unclipped;  // where the clip lets everything through
  std::array<uint32_t, 10> cuts{};
  std::optional<Vec4> left_colour, right_colour;

  // The order of the tests matters: solid wins over the runs, and a run counts only where the clip
  // is fully open. A run column under partial clip falls through to Shaded, since its coverage
  // differs from pixel to pixel.
  [[nodiscard]] BoxColumn way(uint32_t x) const {
    if (holds(solid, x)) return BoxColumn::Solid;
    if (!holds(columns.reach, x)) return BoxColumn::Unreached;
    if (holds(unclipped, x) && holds(columns.left_run, x)) return BoxColumn::LeftRun;
    if (holds(unclipped, x) && holds(columns.right_run, x)) return BoxColumn::RightRun;
    return BoxColumn::Shaded;
  }
  // The first column after x where the way may change, at most `end`.
  [[nodiscard]] uint32_t next_cut(uint32_t x, uint32_t end) const {
    // The cuts are unsorted and may repeat, so each one nearer than the current end pulls the end
    // in. Cuts at or before x are ignored, so the result lies past x whenever end does, and the
    // loop in walk_box moves forward.
    for (const uint32_t cut : cuts) {
      if (cut > x && cut < end) end = cut;
    }
    return end;
  }
  // The colour of every column of a run, from its first.
  const Vec4& run_colour(std::optional<Vec4>& colour, const Columns& run) {
    // Shaded on first use and kept for the rest of the row, so a run hidden by covers costs
    // nothing. The run's own first column is sampled, even if that column is not visible, because
    // the colour is the same all along it.
    if (!colour)
      colour = shade_vector(r, InstanceKind::Box, {float(run.first) + 0.5f, float(y) + 0.5f});
    return *colour;
  }
};

// Draws columns that must all share the way of the first one; next_cut supplies such stretches.
void draw_box_columns(RasterContext& cx, BoxRow& row, const ClipRow& clip, uint32_t first,
                      uint32_t end) {
  const uint32_t y = row.y;
  switch (row.way(first)) {
    case BoxColumn::Unreached:
      return;
    case BoxColumn::Solid:
      return fill_span(cx, first, end, y, row.r.fill);
    case BoxColumn::LeftRun:
    case BoxColumn::RightRun: {
      const bool left = row.way(first) == BoxColumn::LeftRun;
      const Vec4& colour = left ? row.run_colour(row.left_colour, row.columns.left_run)
                                : row.run_colour(row.right_colour, row.columns.right_run);
      if (is_zero(colour)) return;
      cx.stats.shaded_pixels += end - first;
      return blend_span(cx, first, end, y, colour);
    }
    case BoxColumn::Shaded:
      for (uint32_t x = first; x < end; ++x)
        shade_edge(cx, row.r, InstanceKind::Box, clip, x, y);
      return;
  }
}

// Rows with at most this many visible columns outside their solid part
// shade those columns one by one, which costs less than sorting them.
constexpr uint32_t kFewEdgeColumns = 8;

// The visible columns outside the solid part.
uint32_t loose_columns(const RowSpans& spans, const Columns& solid) {
  // For spans 0 to 10 and 20 to 40 with solid columns 5 to 30, the spans leave 5 and 10 columns
  // outside, 15 in all, which is more than kFewEdgeColumns.
  uint32_t loose = 0;
  for (const auto& [s, e] : spans) {
    const uint32_t a = std::clamp(solid.first, s, e);
    const uint32_t b = std::clamp(solid.second, a, e);
    loose += (e - s) - (b - a);
  }
  return loose;
}

// Shades the loose columns within the row's reach; past it the colour is
// exactly 0.
void shade_around_solid(RasterContext& cx, const Instance& r, const RowSpans& spans,
                        const Columns& solid, const Columns& reach, const ClipRow& clip,
                        uint32_t y) {
  for (const auto& [s, e] : spans) {
    // An empty solid range left of the span puts all its columns in the second loop, and one to
    // the right puts them in the first, so no column is lost or drawn twice.
    const uint32_t a = std::clamp(solid.first, s, e);
    const uint32_t b = std::clamp(solid.second, a, e);
    for (uint32_t x = std::max(s, reach.first); x < std::min(a, reach.second); ++x)
      shade_edge(cx, r, InstanceKind::Box, clip, x, y);
    fill_span(cx, a, b, y, r.fill);
    for (uint32_t x = std::max(b, reach.first); x < std::min(e, reach.second); ++x)
      shade_edge(cx, r, InstanceKind::Box, clip, x, y);
  }
}

// Kind 0 with the columns of each row sorted by how they are drawn: nothing
// past its reach, a fill inside, one colour along a straight run, the
// shader for the rest.
void walk_box(RasterContext& cx, const Instance& r, const PixelRect& region) {
  // Each row takes the cheapest way that fits: fills alone when no visible column is loose, single
  // shading for a few loose columns, and the full sorting otherwise.
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const ClipSolidRows clip_rows(clip);
  const InteriorShape shape = box_interior_shape(r);
  // Most rows have the solid part of the row above.
  std::optional<std::pair<float, float>> last_solid;
  // Holds no usable value until the first visible row sets it: last_solid starts empty, so the
  // comparison below fails and the columns are computed.
  Columns solid;
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const RowSpans spans = visible_spans(cx, y, region.x0, region.x1);
    if (spans.count == 0) continue;
    const float cy = float(y) + 0.5f;
    const auto [lo, hi] = clip_rows.at(cy);
    const ClipRow clip_row{clip, lo, hi};
    const auto [sl, sr] = solid_span(shape, cy);
    const std::pair<float, float> solid_range{std::max(lo, sl), std::min(hi, sr)};
    // The region's columns don't change during the walk, so an equal range gives equal columns.
    // The range already includes the clip, so a clip that narrows from row to row also forces a
    // new result.
    if (last_solid != solid_range) {
      solid = pixel_centres_between(solid_range.first, solid_range.second, region.x0, region.x1);
      last_solid = solid_range;
    }
    const uint32_t loose = loose_columns(spans, solid);
    if (loose == 0) {
      for (const auto& [s, e] : spans)
        fill_span(cx, s, e, y, r.fill);
      continue;
    }
    if (loose <= kFewEdgeColumns) {
      const std::optional<Columns> reach = box_row_reach(r, y, region.x0, region.x1);
      if (reach) shade_around_solid(cx, r, spans, solid, *reach, clip_row, y);
      continue;
    }
    const std::optional<BoxRowColumns> columns = box_row_columns(r, y, region.x0, region.x1);
    if (!columns) continue;
    BoxRow row{r, y, *columns, solid, unclipped_columns(lo, hi, region), {}, {}, {}};
    // Both ends of every range that way() tests must be listed here. If one were left out, a
    // stretch could run across a change and be drawn wholly in the way of its first column.
    row.cuts = {row.columns.reach.first,
                row.columns.reach.second,
                row.solid.first,
                row.solid.second,
                row.unclipped.first,
                row.unclipped.second,
                row.columns.left_run.first,
                row.columns.left_run.second,
                row.columns.right_run.first,
                row.columns.right_run.second};
    for (const auto& [s, e] : spans) {
      for (uint32_t x = s; x < e;) {
        const uint32_t next = row.next_cut(x, e);
        draw_box_columns(cx, row, clip_row, x, next);
        x = next;
      }
    }
  }
}

// The plain walk for kinds with no flat part: `shade` gets each visible pixel's centre and returns
// its colour before the clip is applied.
void walk_pixels(RasterContext& cx, const Instance& r, const PixelRect& region, auto&& shade) {
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const ClipSolidRows clip_rows(clip);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const auto [lo, hi] = clip_rows.at(float(y) + 0.5f);
    const ClipRow row{clip, lo, hi};
    for (const auto& [s, e] : visible_spans(cx, y, region.x0, region.x1)) {
      for (uint32_t x = s; x < e; ++x) {
        const Point p{float(x) + 0.5f, float(y) + 0.5f};
        const Vec4 colour = shade(p);
        if (is_zero(colour)) continue;
        ++cx.stats.shaded_pixels;
        const float k = row.at(p);
        if (k <= 0.0f) continue;
        blend(cx, x, y, scale(colour, k));
      }
    }
  }
}

// The coverage of a shadow's inside. The filled run and the single pixels of walk_shadow share it,
// so no seam shows where one meets the other.
constexpr float kShadowInside = 0.99863125f;

// Whether the mask covers the whole region. walk_shadow_mask indexes the mask without bounds
// checks and relies on this. The sums are 64-bit and signed because the mask may begin left of or
// above the frame: a mask 40 wide at -5 covers columns up to 34, so region.x1 may be at most 35.
bool mask_holds(const ShadowMask& mask, const Instance& r, const PixelRect& region) {
  const auto [left, top] = mask_origin(mask, r);
  return left <= int64_t{region.x0} && int64_t{region.x1} <= left + int64_t{mask.width} &&
         top <= int64_t{region.y0} && int64_t{region.y1} <= top + int64_t{mask.height};
}

// Columns [first, end) of a mask row's source bytes, its flat run as one
// colour.
void blend_mask_row(uint8_t* pixels, const ShadowMask& mask, size_t row_at, int64_t left,
                    uint32_t row, uint32_t first, uint32_t end) {
  // Turns a mask column into a frame column held within the range to paint. With left 100, a flat
  // run of 10 to 50 and columns 120 to 160, the run becomes 120 to 150 and the last ten columns
  // are blended one source at a time.
  const auto column = [&](uint32_t texel) {
    return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{texel} + left, first, end));
  };
  const uint32_t* bytes = mask.bytes.data() + row_at;
  const auto sources = [&](uint32_t a, uint32_t b) {
    if (a < b) blend_sources(pixels + uint64_t{a} * 4, bytes + (int64_t{a} - left), b - a);
  };
  const auto [flat_first, flat_end] = mask.flat[row];
  const uint32_t a = column(flat_first);
  const uint32_t b = std::max(column(flat_end), a);
  sources(first, a);
  // A flat source of 0 is skipped outright. The texel is copied as bytes so that blend_run gets
  // them in their memory order.
  if (a < b && bytes[int64_t{a} - left] != 0) {
    std::array<uint8_t, 4> source;
    std::memcpy(source.data(), bytes + (int64_t{a} - left), 4);
    blend_run(pixels + uint64_t{a} * 4, b - a, source);
  }
  sources(b, end);
}

// Shadow pixels from the record's kept mask: where the clip lets all
// through its source bytes are blended as they stand, elsewhere its
// coverage takes the clip's.
void walk_shadow_mask(RasterContext& cx, const Instance& r, const ShadowMask& mask,
                      const PixelRect& region) {
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const ClipSolidRows clip_rows(clip);
  const auto [left, top] = mask_origin(mask, r);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    const RowSpans spans = visible_spans(cx, y, region.x0, region.x1);
    if (spans.count == 0) continue;
    const float cy = float(y) + 0.5f;
    const auto [lo, hi] = clip_rows.at(cy);
    const ClipRow clip_row{clip, lo, hi};
    // Splits every span into a clipped left part, an open middle and a clipped right part. Only
    // the middle can use the ready source bytes, which have no room for a clip factor.
    const Columns unclipped = unclipped_columns(lo, hi, region);
    // Not negative, since mask_holds has placed the region's first row at or below the mask's top.
    const size_t row_at = size_t(int64_t{y} - top) * mask.width;
    const auto texel = [&](uint32_t x) { return row_at + size_t(int64_t{x} - left); };
    uint8_t* pixels = cx.target.pixels + uint64_t{y} * cx.target.pitch;
    const auto clipped = [&](uint32_t first, uint32_t end) {
      for (uint32_t x = first; x < end; ++x) {
        const Vec4 colour = scale(r.fill, mask.coverage[texel(x)]);
        if (is_zero(colour)) continue;
        ++cx.stats.shaded_pixels;
        const float k = clip_row.at({float(x) + 0.5f, cy});
        if (k <= 0.0f) continue;
        blend(cx, x, y, scale(colour, k));
      }
    };
    for (const auto& [s, e] : spans) {
      const uint32_t a = std::clamp(unclipped.first, s, e);
      const uint32_t b = std::clamp(unclipped.second, a, e);
      clipped(s, a);
      if (a < b) blend_mask_row(pixels, mask, row_at, left, uint32_t(int64_t{y} - top), a, b);
      clipped(b, e);
    }
  }
}

// Shadow pixels: a run of one value across the row's flat middle, the rest
// from a per-column cache that lives while the row's profile repeats.
void walk_shadow(RasterContext& cx, const Instance& r, const PixelRect& region) {
  // Kept masks are used only outside layers and only when they cover the whole region; any other
  // shadow is computed below. cx.instance must already name this record, which raster_instance
  // sees to.
  if (cx.depth == 0 && cx.instance < cx.shadow_masks.size()) {
    const ShadowMask* mask = cx.shadow_masks[cx.instance];
    if (mask != nullptr && mask_holds(*mask, r, region))
      return walk_shadow_mask(cx, r, *mask, region);
  }
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  const ClipSolidRows clip_rows(clip);
  const float centre_x = r.rect.x + r.rect.z / 2.0f;
  const bool hole = r.uv.z > 0.0f;
  // The hole is stored relative to the record's rect: uv.x and uv.y are its offset, uv.z and uv.w
  // its size. A width of 0 means no hole.
  const Point hole_centre{r.rect.x + r.uv.x + r.uv.z / 2.0f, r.rect.y + r.uv.y + r.uv.w / 2.0f};
  const Point hole_half{r.uv.z / 2.0f, r.uv.w / 2.0f};
  const std::array<float, 4> hole_radii{r.radii.w, r.radii.w, r.radii.w, r.radii.w};
  // One value per column of the widest run, indexed from the run's left edge. NAN marks a column
  // not computed yet.
  std::array<float, kBinWidth * kMaxRunBins> cache;
  std::optional<std::array<float, 9>> cache_key;
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    // Most rows of a card's shadow lie under the card itself.
    const RowSpans spans = visible_spans(cx, y, region.x0, region.x1);
    if (spans.count == 0) continue;
    const float cy = float(y) + 0.5f;
    const ShadowRow row(r, cy);
    // Rows with the same nine key floats share their column values. When the key changes, the
    // region's columns must be marked empty again, or this row would take values from an earlier
    // profile.
    if (!cache_key || std::memcmp(cache_key->data(), row.key().data(), sizeof(float) * 9) != 0) {
      std::fill(cache.begin() + (region.x0 - cx.bin.x0), cache.begin() + (region.x1 - cx.bin.x0),
                NAN);
      cache_key = row.key();
    }
    const auto [lo, hi] = clip_rows.at(cy);
    const ClipRow clip_row{clip, lo, hi};
    std::optional<std::pair<float, float>> flat;  // half width, value
    if (row.inside_row()) {
      flat = std::pair{row.inside_half_width(), kShadowInside};
    } else if (row.flat_half_width() > 0.0f) {
      flat = std::pair{row.flat_half_width(), row.flat_value()};
    }
    uint32_t run_first = region.x1;
    uint32_t run_end = region.x1;
    // A hole changes coverage along the row, so a record with one has no single-colour run.
    if (flat && !hole) {
      const auto [a, b] =
          pixel_centres_between(std::max(lo, centre_x - flat->first),
                                std::min(hi, centre_x + flat->first), region.x0, region.x1);
      if (a < b) {
        // One column at each end of the flat part is left to the per-pixel loop: for columns 10 to
        // 20 the run is 11 to 19. With only one or two flat columns the run is empty.
        run_first = a + 1;
        run_end = std::max(b - 1, a + 1);
      }
    }
    for (const auto& [s, e] : spans) {
      if (flat && run_first < run_end)
        fill_span(cx, std::max(s, run_first), std::min(e, run_end), y, scale(r.fill, flat->second));
      for (uint32_t x = s; x < e; ++x) {
        if (x >= run_first && x < run_end) continue;
        const float dx = float(x) + 0.5f - centre_x;
        float v = 0.0f;
        if (row.inside(dx)) {
          v = kShadowInside;
        } else {
          float& cached = cache[x - cx.bin.x0];
          if (std::isnan(cached)) cached = row.at(dx);
          v = cached;
        }
        const Point p{float(x) + 0.5f, cy};
        // Applied after the cache, because the distance to the hole also depends on y while cached
        // values are reused by later rows. Half a pixel or more inside the hole gives 0, its edge
        // gives 0.5, and half a pixel outside gives 1.
        if (hole) {
          const Point q{p.x - hole_centre.x, p.y - hole_centre.y};
          v *= std::clamp(sd_rounded(q, hole_half, hole_radii) + 0.5f, 0.0f, 1.0f);
        }
        const Vec4 colour = scale(r.fill, v);
        if (is_zero(colour)) continue;
        ++cx.stats.shaded_pixels;
        const float k = clip_row.at(p);
        if (k <= 0.0f) continue;
        blend(cx, x, y, scale(colour, k));
      }
    }
  }
}

void raster_image(RasterContext& cx, const Instance& r, const PixelRect& region) {
  const uint64_t index = base::saturating_cast<uint64_t>(r.params.x);
  // A record that names an image past the list draws nothing.
  if (index >= cx.input.images.size()) return;
  const ImageStore& store = cx.input.images[index].store;
  walk_pixels(cx, r, region, [&](Point p) { return shade_image(r, store, p); });
}

// Draws a blurred backdrop made between passes. Its record opens the pass that follows the blur,
// so the result for it is already in place. The clip goes into the sampling itself, and every
// pixel of the region is sampled without asking for visible spans.
void raster_backdrop_sample(RasterContext& cx, uint32_t index, const PixelRect& region) {
  const auto& regions = cx.layout.backdrops;
  const auto found = std::find_if(regions.begin(), regions.end(),
                                  [&](const BackdropRegion& b) { return b.instance == index; });
  if (found == regions.end()) return;
  const auto k = static_cast<size_t>(found - regions.begin());
  // An empty result means the blur was skipped because the backdrop meets no bin being painted.
  if (k >= cx.backdrops.size() || !cx.backdrops[k]) return;
  const Instance& r = cx.input.instances[index];
  const ClipRecord clip = decode_clip(r, cx.input.modes.clip_stops);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    for (uint32_t x = region.x0; x < region.x1; ++x) {
      const Vec4 c = sample_backdrop(r, clip, *cx.backdrops[k], {float(x) + 0.5f, float(y) + 0.5f});
      if (!is_zero(c)) blend(cx, x, y, c);
    }
  }
}

// Bins painted together: one bin, or up to kMaxRunBins neighbours in one
// row that no layer tile is drawn in, so that each record's rows are set up
// once for the run instead of once per bin.
struct BinRun {
  uint32_t first = 0;
  uint32_t count = 1;
};

// Whether a record listed in the bin opens a scope drawn into a layer tile,
// which is one bin in size.
bool draws_tiles(const BinLayout& layout, uint32_t bin) {
  for (const uint32_t i : layout.bin_entries(bin)) {
    const uint32_t scope = layout.plan.scope_of[i];
    if (scope != kNoLayer && layout.plan.layers[scope].mode == LayerMode::Layer) return true;
  }
  return false;
}

std::vector<BinRun> bin_runs(const BinLayout& layout, std::span<const uint32_t> bins) {
  std::vector<BinRun> runs;
  bool last_joins = false;
  for (size_t i = 0; i < bins.size(); ++i) {
    const uint32_t bin = bins[i];
    const bool joins = !draws_tiles(layout, bin);
    // Bins join only if their numbers follow each other within one row and neither draws tiles.
    // With 10 bins across, bins 8 and 9 join, while 10 begins the next row and so a new run. Bins
    // in another order are still painted, just in more runs.
    if (!runs.empty() && joins && last_joins && runs.back().count < kMaxRunBins &&
        bins[i - 1] + 1 == bin && bin % layout.across != 0) {
      ++runs.back().count;
      continue;
    }
    runs.push_back({bin, 1});
    last_joins = joins;
  }
  return runs;
}

// What the participants of one pass share. The claims are atomic and need no lock; `lock` guards
// only `totals`. The pass covers records from `first` up to but not including `end`.
struct PassJob {
  const CpuPaintInput& input;
  const BinLayout& layout;
  const FrameTarget& target;
  std::span<const std::optional<BlurResult>> backdrops;
  std::span<const BinRun> runs;
  uint32_t pass = 0;
  uint32_t first = 0, end = 0;
  std::array<uint8_t, 4> clear{};
  std::span<const ShadowMask* const> shadow_masks;
  BandClaims claims;
  std::mutex lock;
  RasterStats totals;
};

// The records of the run's bins in this pass, in paint order.
std::span<const uint32_t> run_records(RasterContext& cx, const PassJob& job, const BinRun& run) {
  // The binary search needs each bin's list in ascending record order.
  const auto in_pass = [&](std::span<const uint32_t> list) {
    const auto from = std::lower_bound(list.begin(), list.end(), job.first);
    return std::span<const uint32_t>(from, std::lower_bound(from, list.end(), job.end));
  };
  // A single bin's list is used in place. For more bins the merged list lives in cx.records and
  // lasts only until the next run.
  if (run.count == 1) return in_pass(job.layout.bin_entries(run.first));
  cx.records.clear();
  for (uint32_t bin = run.first; bin < run.first + run.count; ++bin) {
    const std::span<const uint32_t> list = in_pass(job.layout.bin_entries(bin));
    cx.records.insert(cx.records.end(), list.begin(), list.end());
  }
  // Sorting brings back paint order across the bins. A record that reaches into several bins is
  // listed in each, and without the unique step its translucent pixels would be blended more than
  // once.
  std::sort(cx.records.begin(), cx.records.end());
  cx.records.erase(std::unique(cx.records.begin(), cx.records.end()), cx.records.end());
  return cx.records;
}

void paint_run(RasterContext& cx, PassJob& job, const BinRun& run) {
  const uint32_t across = job.layout.across;
  const PixelRect first = bin_rect(run.first, across, job.input.width, job.input.height);
  const PixelRect last =
      bin_rect(run.first + run.count - 1, across, job.input.width, job.input.height);
  cx.bin = PixelRect{first.x0, first.y0, last.x1, last.y1};
  const std::span<const uint32_t> records = run_records(cx, job, run);
  collect_covers(cx, records);
  // Only the first pass clears, as later ones paint over its pixels. A lone bin with a cover_bin
  // entry skips clearing, while longer runs rely on clear_spans to leave out covered pixels.
  if (job.pass == 0 && (run.count > 1 || job.layout.cover_bin[run.first] == 0)) {
    // Pixels an opaque box of this pass paints over are not cleared first.
    for (uint32_t y = cx.bin.y0; y < cx.bin.y1; ++y) {
      uint8_t* row = job.target.pixels + uint64_t{y} * job.target.pitch;
      for (const auto& [s, e] : clear_spans(cx, y))
        store_pixel_run(row + uint64_t{s} * 4, e - s, job.clear);
    }
    cx.stats.bins_cleared += run.count;
  }
  for (const uint32_t i : records) {
    const PixelBounds& b = job.layout.bounds[i];
    const PixelRect region{std::max(cx.bin.x0, uint32_t(b.x0)), std::max(cx.bin.y0, uint32_t(b.y0)),
                           std::min(cx.bin.x1, uint32_t(b.x1)),
                           std::min(cx.bin.y1, uint32_t(b.y1))};
    if (region.x0 < region.x1 && region.y0 < region.y1) raster_instance(cx, i, region);
  }
  // The context goes on to the next run, which must start outside any layer.
  cx.depth = 0;
}

// The body each participant runs. Runs don't overlap, so pixels are written without a lock, and
// the counts are merged once at the end rather than per run.
void raster_bin_job(PassJob& job) {
  RasterContext cx{job.input, job.layout, job.target, job.backdrops, {}, {}, {}, 0, {}, 0, {}};
  cx.shadow_masks = job.shadow_masks;
  const uint32_t participant = cpu_pool_participant();
  for (;;) {
    const uint32_t i = job.claims.next(participant);
    if (i >= job.runs.size()) break;
    const auto start = std::chrono::steady_clock::now();
    // The timing covers a whole run, which may be several bins.
    paint_run(cx, job, job.runs[i]);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    cx.stats.slowest_bin_ns = std::max<uint64_t>(cx.stats.slowest_bin_ns, uint64_t(ns));
  }
  std::lock_guard guard(job.lock);
  job.totals.bins_cleared += cx.stats.bins_cleared;
  job.totals.span_pixels += cx.stats.span_pixels;
  job.totals.shaded_pixels += cx.stats.shaded_pixels;
  job.totals.glyph_pixels += cx.stats.glyph_pixels;
  job.totals.slowest_bin_ns = std::max(job.totals.slowest_bin_ns, cx.stats.slowest_bin_ns);
}

// Half-open rectangles: bounds that only touch a bin's edge don't meet it. With 10 bins across,
// bin 23 is column 3 of row 2 and covers x 192 to 256 and y 64 to 96.
bool meets_listed_bin(std::span<const uint32_t> bins, uint32_t across, const PixelBounds& b) {
  for (const uint32_t bin : bins) {
    const int64_t x0 = int64_t{bin % across} * kBinWidth;
    const int64_t y0 = int64_t{bin / across} * kBinHeight;
    if (x0 < b.x1 && b.x0 < x0 + kBinWidth && y0 < b.y1 && b.y0 < y0 + kBinHeight) return true;
  }
  return false;
}

}  // namespace

void raster_instance(RasterContext& cx, uint32_t index, const PixelRect& region) {
  // Set before any walker runs, since walk_shadow uses it to find the record's kept mask.
  cx.instance = index;
  select_covers(cx, region);
  const Instance& r = cx.input.instances[index];
  const std::optional<InstanceKind> kind = kind_of(r);
  // A record whose kind is not known draws nothing.
  if (!kind) return;
  switch (*kind) {
    case InstanceKind::Box:
      if (box_rows_apply(r)) return walk_box(cx, r, region);
      return walk_shape(cx, r, *kind, region);
    case InstanceKind::InsetShadow:
    case InstanceKind::VerticalGradient:
    case InstanceKind::Stroke:
    case InstanceKind::Triangle:
    case InstanceKind::DashedBorder:
    case InstanceKind::GradientStop:
      return walk_shape(cx, r, *kind, region);
    case InstanceKind::Shadow:
      return walk_shadow(cx, r, region);
    case InstanceKind::Glyph:
      return raster_glyph(cx, r, region);
    case InstanceKind::Image:
      return raster_image(cx, r, region);
    case InstanceKind::Layer:
      return open_layer(cx, index);
    case InstanceKind::ScopeEnd:
      return close_layer(cx, region);
    case InstanceKind::BackdropBlur:
      return raster_backdrop_sample(cx, index, region);
    case InstanceKind::Effect:
      return;
  }
}

void raster_frame(RasterStats& stats, const CpuPaintInput& input, const BinLayout& layout,
                  const FrameTarget& target, std::span<const uint32_t> bins, PaintPool& pool,
                  uint32_t thread_limit, std::span<const ShadowMask* const> shadow_masks) {
  // The counts start afresh and the thread count is set before the early return, so a frame with
  // no bins to paint doesn't report the previous frame's numbers.
  stats = RasterStats{};
  stats.threads = std::min(thread_limit, pool.workers()) + 1;
  if (bins.empty()) return;
  // Blue, green, red, alpha: the byte order of a pixel in the target.
  const uint8_t clear[4] = {to_byte(input.clear_color.z), to_byte(input.clear_color.y),
                            to_byte(input.clear_color.x), to_byte(input.clear_color.w)};
  std::vector<uint32_t> boundaries;
  for (const BackdropRegion& b : layout.backdrops)
    boundaries.push_back(b.instance);
  // Ends the last pass, so there is one pass more than there are backdrops. Backdrops at records 5
  // and 9 give the passes 0 to 5, 5 to 9 and 9 to the end, with each backdrop record first in the
  // pass after its blur.
  boundaries.push_back(0xFFFFFFFFu);
  std::vector<std::optional<BlurResult>> results;
  const std::vector<BinRun> runs = bin_runs(layout, bins);
  for (uint32_t k = 0; k < boundaries.size(); ++k) {
    PassJob job{input,
                layout,
                target,
                results,
                runs,
                k,
                k == 0 ? 0 : boundaries[k - 1],
                boundaries[k],
                {clear[0], clear[1], clear[2], clear[3]},
                shadow_masks,
                BandClaims(uint32_t(runs.size()), stats.threads),
                {},
                {}};
    // Returns only when every participant has finished, so the blur below reads complete pixels
    // and finds the pool free for its own jobs.
    cpu_pool_run(pool, thread_limit, [&job] { raster_bin_job(job); });
    stats.bins_cleared += job.totals.bins_cleared;
    stats.span_pixels += job.totals.span_pixels;
    stats.shaded_pixels += job.totals.shaded_pixels;
    stats.glyph_pixels += job.totals.glyph_pixels;
    stats.slowest_bin_ns = std::max(stats.slowest_bin_ns, job.totals.slowest_bin_ns);
    if (k >= layout.backdrops.size()) continue;
    const BackdropRegion& region = layout.backdrops[k];
    if (!meets_listed_bin(bins, layout.across, layout.bounds[region.instance])) {
      // The empty entry keeps results in step with layout.backdrops, which raster_backdrop_sample
      // indexes alike.
      results.emplace_back();
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    // Growing the list may move it, which is harmless between passes: the finished job no longer
    // reads its span, and the next one takes a new span.
    results.push_back(blur_backdrop(region.plan, target, input.modes.half_rounding, pool));
    stats.backdrop_ns += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
  }
}

}  // namespace tarn
