/*
 * Blurs the part of a frame behind a record on the CPU and samples the result for single pixels.
 * blur_backdrop filters the frame into a half-resolution level 0, halves that down to the plan's
 * coarsest level, then climbs back to level 0. Each pass reads finished levels while it fills a
 * new one, possibly on several threads, so the passes must run in order. sample_backdrop reads the
 * returned BlurResult and not the frame; the origin and footprint in it tie texels to pixels.
 */
#include "tarn/render/cpu_boot/backdrop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "tarn/render/backdrop_taps.h"
#include "tarn/render/cpu_boot/vec4_ops.h"

namespace tarn {
namespace {

struct Level {
  uint32_t width = 0, height = 0;
  std::vector<Vec4> texels;
  [[nodiscard]] const Vec4& at(uint32_t x, uint32_t y) const {
    return texels[size_t{y} * width + x];
  }
};

// A source the pyramid samples bilinearly: the frame bytes or a level.
struct Source {
  // One pointer is set and the other null; neither is owned, so the target must stay in place
  // while a pass runs.
  const FrameTarget* frame = nullptr;
  const Level* level = nullptr;
  [[nodiscard]] uint32_t width() const { return frame ? frame->width : level->width; }
  [[nodiscard]] uint32_t height() const { return frame ? frame->height : level->height; }
  [[nodiscard]] Vec4 texel(uint32_t x, uint32_t y) const {
    if (level) return level->at(x, y);
    // Bytes lie blue first, so byte 2 becomes x and byte 0 becomes z.
    const uint8_t* px = frame->pixels + uint64_t{y} * frame->pitch + uint64_t{x} * 4;
    return Vec4{px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f, px[3] / 255.0f};
  }
};

// The sampler coordinates: u = position × scale + offset + tap, held to the
// region.
BackdropSample axis(float position, float scale_by, float offset, float tap, float lo, float hi,
                    uint32_t size) {
  // The tap is added before the clamp, so a tap that would leave the region reads at its edge
  // instead.
  return backdrop_sample(position * scale_by + offset + tap, SampleAxis{size, lo, hi});
}

Vec4 bilinear(const Source& s, const BackdropSample& ax, const BackdropSample& ay) {
  const Vec4 top = mix(s.texel(ax.lower, ay.lower), s.texel(ax.upper, ay.lower), ax.fraction);
  const Vec4 bottom = mix(s.texel(ax.lower, ay.upper), s.texel(ax.upper, ay.upper), ax.fraction);
  return mix(top, bottom, ay.fraction);
}

// How a level's unit square maps into a source's sampling space.
struct Mapping {
  Point scale{1, 1};
  Point offset{0, 0};
  Vec4 region;  // lo x, lo y, hi x, hi y in the source's space
};

Vec4 sample(const Source& s, const Mapping& m, Point uv, float dx, float dy) {
  const BackdropSample ax =
      axis(uv.x, m.scale.x, m.offset.x, dx / float(s.width()), m.region.x, m.region.z, s.width());
  const BackdropSample ay =
      axis(uv.y, m.scale.y, m.offset.y, dy / float(s.height()), m.region.y, m.region.w, s.height());
  return bilinear(s, ax, ay);
}

struct Range {
  uint32_t first = 0, end = 0;
};

// Two spare texels on each side cover the neighbour a bilinear read at the region's edge touches;
// texels left unwritten are zero and would bleed in. For pixels 100 to 500, origin 96, level 4 and
// size 16, floor(4 / 32) - 2 is held to 0 and ceil(404 / 32) + 2 gives 15. The size must not be 0.
Range texel_range(float lo_px, float hi_px, float origin, uint32_t level, uint32_t size) {
  const float texel = float(1u << (level + 1));
  const auto first = static_cast<uint32_t>(
      std::clamp(std::floor((lo_px - origin) / texel) - 2.0f, 0.0f, float(size - 1)));
  const auto end = static_cast<uint32_t>(std::max(
      std::min(std::ceil((hi_px - origin) / texel) + 2.0f, float(size)), float(first + 1)));
  return {first, end};
}

void run_rows(Range rows, PaintPool& pool, const std::function<void(uint32_t)>& row) {
  if (pool.workers() < 2 || rows.end - rows.first <= 1) {
    for (uint32_t y = rows.first; y < rows.end; ++y)
      row(y);
    return;
  }
  const uint32_t threads = pool.workers() + 1;
  // Small chunks even out the load: 100 rows and 3 workers give 100 / 16 = 6 rows a claim. Each
  // start is handed out once, but different rows run at the same time, so the callback may write
  // only its own row.
  const uint32_t chunk = std::max<uint32_t>((rows.end - rows.first) / (4 * threads), 1);
  std::atomic<uint32_t> next{rows.first};
  cpu_pool_run(pool, pool.workers(), [&] {
    for (;;) {
      const uint32_t start = next.fetch_add(chunk);
      if (start >= rows.end) return;
      for (uint32_t y = start; y < std::min(start + chunk, rows.end); ++y)
        row(y);
    }
  });
}

Level new_level(const BackdropPlan& plan, uint32_t k) {
  Level level;
  // A plan side is a multiple of 64, so it halves exactly down to level 6.
  level.width = std::max(plan.width >> k, 1u);
  level.height = std::max(plan.height >> k, 1u);
  level.texels.assign(size_t{level.width} * level.height, Vec4{});
  return level;
}

// The inner four taps weigh 0.125 each, half the total. Four overlapping squares share the other
// half, so the centre, which is in all of them, counts 4 * 0.03125 = 0.125. The weights sum to 1,
// which keeps a flat colour unchanged.
Vec4 down_filter(const Source& s, const Mapping& m, Point uv) {
  const auto t = [&](float dx, float dy) { return sample(s, m, uv, dx, dy); };
  const Vec4 a = t(-2, -2), b = t(0, -2), c = t(2, -2);
  const Vec4 d = t(-1, -1), e = t(1, -1);
  const Vec4 f = t(-2, 0), g = t(0, 0), h = t(2, 0);
  const Vec4 i = t(-1, 1), j = t(1, 1);
  const Vec4 k = t(-2, 2), l = t(0, 2), mm = t(2, 2);
  Vec4 v = scale(add(add(d, e), add(i, j)), 0.125f);
  v = add(v, scale(add(add(a, b), add(f, g)), 0.03125f));
  v = add(v, scale(add(add(b, c), add(g, h)), 0.03125f));
  v = add(v, scale(add(add(f, g), add(k, l)), 0.03125f));
  v = add(v, scale(add(add(g, h), add(l, mm)), 0.03125f));
  return v;
}

// Weights of 4, 2 and 1 for centre, sides and corners add up to 16; offsets are in texels of the
// source.
Vec4 tent(const Source& s, const Mapping& m, Point uv) {
  const auto t = [&](float dx, float dy) { return sample(s, m, uv, dx, dy); };
  Vec4 v = scale(t(0, 0), 4.0f);
  v = add(v, scale(add(add(t(-1, 0), t(1, 0)), add(t(0, -1), t(0, 1))), 2.0f));
  v = add(v, add(add(t(-1, -1), t(1, -1)), add(t(-1, 1), t(1, 1))));
  return scale(v, 1.0f / 16.0f);
}

}  // namespace

BlurResult blur_backdrop(const BackdropPlan& plan, const FrameTarget& frame, HalfRounding rounding,
                         PaintPool& pool) {
  const Point footprint{2.0f * float(plan.width), 2.0f * float(plan.height)};
  // The levels all cover the same footprint, so one region in window fractions serves each of
  // them.
  const Vec4 region_uv{
      (plan.region.x - plan.origin.x) / footprint.x, (plan.region.y - plan.origin.y) / footprint.y,
      (plan.region.z - plan.origin.x) / footprint.x, (plan.region.w - plan.origin.y) / footprint.y};
  const float fw = float(frame.width);
  const float fh = float(frame.height);
  const Mapping frame_mapping{
      {footprint.x / fw, footprint.y / fh},
      {plan.origin.x / fw, plan.origin.y / fh},
      {plan.region.x / fw, plan.region.y / fh, plan.region.z / fw, plan.region.w / fh}};
  const Mapping level_mapping{{1, 1}, {0, 0}, region_uv};

  const auto pass = [&](Level& out, uint32_t k, const auto& texel) {
    const Range cols = texel_range(plan.region.x, plan.region.z, plan.origin.x, k, out.width);
    const Range rows = texel_range(plan.region.y, plan.region.w, plan.origin.y, k, out.height);
    run_rows(rows, pool, [&](uint32_t y) {
      for (uint32_t x = cols.first; x < cols.end; ++x) {
        const Point uv{(float(x) + 0.5f) / float(out.width), (float(y) + 0.5f) / float(out.height)};
        out.texels[size_t{y} * out.width + x] = raster_span_color(texel(uv), rounding);
      }
    });
  };

  std::vector<Level> down;
  for (uint32_t k = 0; k <= plan.levels; ++k) {
    Level level = new_level(plan, k);
    // push_back may move the levels, so this pointer is taken afresh each round and not used after
    // the push.
    const Source source = k == 0 ? Source{&frame, nullptr} : Source{nullptr, &down[k - 1]};
    const Mapping& m = k == 0 ? frame_mapping : level_mapping;
    pass(level, k, [&](Point uv) { return down_filter(source, m, uv); });
    down.push_back(std::move(level));
  }
  // The loop up starts one level below, so the emptied entry is not read again.
  Level coarse = std::move(down[plan.levels]);
  for (uint32_t k = plan.levels; k-- > 0;) {
    Level level = new_level(plan, k);
    // Only the first step up blends. At crossfade 0 the coarsest level drops out, which matches a
    // pyramid one level shorter at crossfade 1, so the blur does not jump when the level count
    // changes.
    const float w = k == plan.levels - 1 ? plan.crossfade : 1.0f;
    const Source coarser{nullptr, &coarse};
    const Source fine{nullptr, &down[k]};
    pass(level, k, [&](Point uv) {
      return add(scale(tent(coarser, level_mapping, uv), w),
                 scale(sample(fine, level_mapping, uv, 0, 0), 1.0f - w));
    });
    coarse = std::move(level);
  }
  return BlurResult{std::move(coarse.texels), coarse.width, coarse.height, plan.origin, footprint};
}

Vec4 sample_backdrop(const Instance& r, const ClipRecord& clip, const BlurResult& result, Point p) {
  const float u = (p.x - result.origin.x) / result.footprint.x;
  const float v = (p.y - result.origin.y) / result.footprint.y;
  // Pixel 200.5 with origin 96, footprint 512 and 256 texels gives 51.75: texels 51 and 52, mixed
  // at 0.75.
  const float tx = float(result.width) * u - 0.5f;
  const float ty = float(result.height) * v - 0.5f;
  const float bx = std::floor(tx);
  const float by = std::floor(ty);
  const auto index = [](float t, uint32_t size) {
    // Clamped before the cast, since converting a negative float such as -1 to unsigned is
    // undefined.
    return uint32_t(std::clamp(t, 0.0f, float(size - 1)));
  };
  const uint32_t x0 = index(bx, result.width), x1 = index(bx + 1.0f, result.width);
  const uint32_t y0 = index(by, result.height), y1 = index(by + 1.0f, result.height);
  const auto at = [&](uint32_t x, uint32_t y) {
    return result.texels[size_t{y} * result.width + x];
  };
  const Vec4 top = mix(at(x0, y0), at(x1, y0), tx - bx);
  const Vec4 bottom = mix(at(x0, y1), at(x1, y1), tx - bx);
  const Vec4 colour = mix(top, bottom, ty - by);
  const Point centre{r.rect.x + r.rect.z / 2.0f, r.rect.y + r.rect.w / 2.0f};
  const float d = sd_rounded({p.x - centre.x, p.y - centre.y}, {r.rect.z / 2.0f, r.rect.w / 2.0f},
                             {r.radii.x, r.radii.y, r.radii.z, r.radii.w});
  // Coverage ramps over one pixel: d = 0 gives half, -0.5 or less full, 0.5 or more none.
  return scale(colour, std::clamp(0.5f - d, 0.0f, 1.0f) * clip_coverage(clip, p) * r.fill.w);
}

}  // namespace tarn
