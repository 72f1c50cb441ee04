// The CPU boot painter on the visible part of the history-shaped tree at
// 1200 × 800 (header, rows of boxes, shadows, portraits, stats and glyph
// quads of their texts): a full frame, a hover recolour, a 40 px scroll, on
// pools of 1 and 4; against the same primitives drawn by cairo into an image
// surface. Both sides get sRGB-encoded colours, as a window's frame does,
// and blend them as bytes; cairo draws the same blurred shadows from a mask
// blurred once before the timing. Five repetitions, interleaved; the ratio
// lines divide medians over the repetitions: our pool of one's CPU time by
// cairo's CPU time, and our pool of four's wall time (the frame's latency;
// the timer's CPU time counts the calling thread alone) by cairo's wall
// time on its one thread.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/history_frame.h"
#include "bench/ratio_reporter.h"
#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/render/cpu_boot/shade.h"

namespace {

using namespace tarn;

using bench::glyph_page;
using bench::history_frame;
using bench::kClear;
using bench::kGlyphH;
using bench::kGlyphSlots;
using bench::kGlyphW;
using bench::kHeight;
using bench::kWidth;
using bench::record;

struct Painter {
  explicit Painter(uint32_t pool) : renderer(pool), pixels(size_t{kWidth} * kHeight * 4) {}
  void paint(std::span<const Instance> instances) {
    CpuPaintInput input;
    input.atlas_pages.emplace_back(page);
    input.instances = instances;
    input.width = kWidth;
    input.height = kHeight;
    input.clear_color = kClear;
    const FrameTarget target{pixels.data(), pixels.size(), kWidth * 4, kWidth, kHeight};
    benchmark::DoNotOptimize(paint_cpu_frame(renderer, input, target));
  }
  CpuBootRenderer renderer;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> page = glyph_page();
};

void BM_TarnFullFrame(benchmark::State& state) {
  Painter painter(uint32_t(state.range(0)));
  const std::vector<Instance> frame = history_frame(0, false);
  for (auto _ : state) {
    painter.renderer.forget_pixels();
    painter.paint(frame);
  }
}

void BM_TarnHoverRecolour(benchmark::State& state) {
  Painter painter(uint32_t(state.range(0)));
  const std::vector<Instance> plain = history_frame(0, false);
  const std::vector<Instance> hovered = history_frame(0, true);
  painter.paint(plain);
  bool on = false;
  for (auto _ : state) {
    on = !on;
    painter.paint(on ? hovered : plain);
  }
}

void BM_TarnScroll40(benchmark::State& state) {
  Painter painter(uint32_t(state.range(0)));
  const std::vector<Instance> top = history_frame(0, false);
  const std::vector<Instance> scrolled = history_frame(40, false);
  painter.paint(top);
  bool on = false;
  for (auto _ : state) {
    on = !on;
    painter.paint(on ? scrolled : top);
  }
}

void cairo_rounded(cairo_t* cr, const Vec4& r, float radius) {
  const double x = r.x, y = r.y, w = r.z, h = r.w, rr = radius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - rr, y + rr, rr, -M_PI / 2, 0);
  cairo_arc(cr, x + w - rr, y + h - rr, rr, 0, M_PI / 2);
  cairo_arc(cr, x + rr, y + h - rr, rr, M_PI / 2, M_PI);
  cairo_arc(cr, x + rr, y + rr, rr, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void set_source(cairo_t* cr, const Vec4& premultiplied) {
  const double a = premultiplied.w;
  cairo_set_source_rgba(cr, premultiplied.x / a, premultiplied.y / a, premultiplied.z / a, a);
}

// What cairo is given before the timing: one A8 mask per atlas glyph, as a
// glyph cache keeps them, and the row shadow blurred once into a mask.
struct CairoSources {
  CairoSources() {
    const std::vector<uint8_t> page = glyph_page();
    for (uint32_t slot = 0; slot < kGlyphSlots; ++slot) {
      cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kGlyphW, kGlyphH);
      unsigned char* data = cairo_image_surface_get_data(mask);
      const int stride = cairo_image_surface_get_stride(mask);
      for (uint32_t y = 0; y < kGlyphH; ++y)
        for (uint32_t x = 0; x < kGlyphW; ++x)
          data[y * uint32_t(stride) + x] = page[y * kAtlasPageSize + 8 * slot + x];
      cairo_surface_mark_dirty(mask);
      glyphs.push_back(mask);
    }
    const Instance shadow = history_frame(0, false)[4];
    const PixelBounds b = instance_pixel_bounds(shadow, kWidth, kHeight);
    shadow_origin = {float(b.x0), float(b.y0) - shadow.rect.y};
    shadow_mask = cairo_image_surface_create(CAIRO_FORMAT_A8, b.x1 - b.x0, b.y1 - b.y0);
    unsigned char* data = cairo_image_surface_get_data(shadow_mask);
    const int stride = cairo_image_surface_get_stride(shadow_mask);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      for (int32_t x = b.x0; x < b.x1; ++x) {
        const Point p{float(x) + 0.5f, float(y) + 0.5f};
        const float coverage = shade_vector(shadow, InstanceKind::Shadow, p).w / shadow.fill.w;
        data[(y - b.y0) * stride + (x - b.x0)] = to_byte(coverage);
      }
    }
    cairo_surface_mark_dirty(shadow_mask);
  }
  ~CairoSources() {
    for (cairo_surface_t* mask : glyphs)
      cairo_surface_destroy(mask);
    cairo_surface_destroy(shadow_mask);
  }
  CairoSources(const CairoSources&) = delete;
  CairoSources& operator=(const CairoSources&) = delete;

  std::vector<cairo_surface_t*> glyphs;
  cairo_surface_t* shadow_mask = nullptr;
  Point shadow_origin;  // x, and y from the shadow's top
};

void cairo_record(cairo_t* cr, const CairoSources& sources, const Instance& r) {
  set_source(cr, r.fill);
  const std::optional<InstanceKind> kind = kind_of(r);
  if (kind == InstanceKind::Glyph) {
    cairo_mask_surface(cr, sources.glyphs[size_t(r.uv.x) / 8], r.rect.x, r.rect.y);
    return;
  }
  if (kind == InstanceKind::Shadow) {
    cairo_mask_surface(cr, sources.shadow_mask, sources.shadow_origin.x,
                       r.rect.y + sources.shadow_origin.y);
    return;
  }
  cairo_rounded(cr, r.rect, r.radii.x);
  if (r.params.x > 0) {
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, r.params.x);
    set_source(cr, r.border);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

// The same records through cairo: boxes as rounded paths, shadows through
// the blurred mask, glyphs through their masks; a clip is set when it
// changes, as a painter of the list would.
void BM_CairoFullFrame(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  const CairoSources sources;
  const std::vector<Instance> frame = history_frame(0, false);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, kClear.x, kClear.y, kClear.z, 1);
    cairo_paint(cr);
    Vec4 clip = kUnboundedClip;
    for (const Instance& r : frame) {
      if (std::memcmp(&r.clip, &clip, sizeof clip) != 0) {
        if (clip != kUnboundedClip) cairo_restore(cr);
        clip = r.clip;
        cairo_save(cr);
        cairo_rectangle(cr, clip.x, clip.y, clip.z - clip.x, clip.w - clip.y);
        cairo_clip(cr);
      }
      cairo_record(cr, sources, r);
    }
    if (clip != kUnboundedClip) cairo_restore(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_TarnFullFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarnHoverRecolour)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarnScroll40)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Median over the repetitions, in ms.
struct Medians {
  const bench::RatioReporter& reporter;
  double wall(const std::string& name) const { return reporter.time_of(name + "/real_time"); }
  double cpu(const std::string& name) const { return reporter.cpu_time_of(name + "/real_time"); }
};

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const Medians m{reporter};
  const double cairo_cpu = m.cpu("BM_CairoFullFrame");
  const double cairo_wall = m.wall("BM_CairoFullFrame");
  std::printf("full frame, one thread / cairo (CPU time): %.2f (goal <= 1.0)\n",
              m.cpu("BM_TarnFullFrame/1") / cairo_cpu);
  std::printf("full frame, four threads' wall time / cairo's one thread's: %.2f (goal <= 0.5)\n",
              m.wall("BM_TarnFullFrame/4") / cairo_wall);
  // On a shared machine the pool of one's CPU time is the figure that
  // holds; wall time also counts the waits for a core.
  for (const char* pool : {"1", "4"}) {
    const std::string hover = std::string("BM_TarnHoverRecolour/") + pool;
    const std::string scroll = std::string("BM_TarnScroll40/") + pool;
    std::printf("hover recolour, pool %s: %.3f ms wall, %.3f ms CPU\n", pool, m.wall(hover),
                m.cpu(hover));
    std::printf("40 px scroll, pool %s: %.3f ms wall, %.3f ms CPU\n", pool, m.wall(scroll),
                m.cpu(scroll));
  }
  benchmark::Shutdown();
  return 0;
}
