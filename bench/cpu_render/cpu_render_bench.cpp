// The CPU boot painter on the visible part of the history-shaped tree at
// 1200 × 800 (header, rows of boxes, shadows, portraits, stats and glyph
// quads of their texts): a full frame, a hover recolour, a 40 px scroll, on
// pools of 1 and 4; against the same primitives drawn by cairo into an image
// surface. Prints ms per frame and the ratios at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/ratio_reporter.h"
#include "tarn/render/cpu_boot/painter.h"

namespace {

using namespace tarn;

constexpr uint32_t kWidth = 1200;
constexpr uint32_t kHeight = 800;
constexpr float kRowHeight = 72;
constexpr float kListTop = 72;
constexpr Vec4 kClear{0.96f, 0.96f, 0.97f, 1};
constexpr uint32_t kGlyphW = 7;
constexpr uint32_t kGlyphH = 12;
constexpr uint32_t kGlyphSlots = 40;

Vec4 grey(float v, float a = 1) {
  return Vec4{v * a, v * a, v * a, a};
}

Instance record(float kind, Vec4 rect, Vec4 fill, float radius = 0) {
  Instance r;
  r.rect = rect;
  r.fill = fill;
  r.radii = Vec4{radius, radius, radius, radius};
  r.params = Vec4{0, kind, 0, 1};
  r.clip = kUnboundedClip;
  return r;
}

// The character counts of the tree's LCG, title then subtitle per row.
std::vector<int> text_lengths(int rows) {
  std::vector<int> lengths;
  uint32_t s = 1;
  for (int i = 0; i < 2 * rows; ++i) {
    s = s * 1664525u + 1013904223u;
    lengths.push_back(6 + int((s >> 16) % 35));
  }
  return lengths;
}

// One atlas page with glyph-like masks side by side, 8 texels apart.
std::vector<uint8_t> glyph_page() {
  std::vector<uint8_t> page(size_t{kAtlasPageSize} * kAtlasPageSize, 0);
  for (uint32_t slot = 0; slot < kGlyphSlots; ++slot) {
    for (uint32_t y = 0; y < kGlyphH; ++y) {
      for (uint32_t x = 0; x < kGlyphW; ++x) {
        const bool stem = x == 1 + slot % 3 || x == 5 || y == 6 + slot % 4;
        page[y * kAtlasPageSize + 8 * slot + x] = stem ? 230 : (x + y + slot) % 3 == 0 ? 60 : 0;
      }
    }
  }
  return page;
}

// The records of the frame with the list scrolled by `scroll` pixels.
std::vector<Instance> history_frame(float scroll, bool hover) {
  std::vector<Instance> out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(record(0, {16.0f + 172.0f * i, 24, 160, 40}, grey(0.85f), 6));
  }
  const Vec4 list_clip{16, kListTop, 1184, 784};
  const std::vector<int> lengths = text_lengths(12);
  for (int row = 0; row < 12; ++row) {
    const float y = kListTop + kRowHeight * row - scroll;
    std::vector<Instance> items;
    Instance shadow = record(1, {18, y + 4, 1164, 66}, grey(0, 0.25f), 8);
    shadow.params.z = 3;
    items.push_back(shadow);
    items.push_back(record(0, {16, y + 2, 1168, 68}, grey(1), 8));
    items.push_back(record(0, {28, y + 12, 48, 48}, Vec4{0.3f, 0.4f, 0.7f, 1}, 24));
    for (int line = 0; line < 2; ++line) {
      const int chars = lengths[size_t(2 * row + line)];
      for (int c = 0; c < chars; ++c) {
        Instance glyph = record(
            2, {84.0f + float(kGlyphW * c), y + 16 + 20.0f * line, kGlyphW, kGlyphH}, grey(0.1f));
        // Text: a different atlas glyph per character, as real text has.
        glyph.uv = Vec4{float(8 * ((row * 31 + line * 17 + c * 7) % kGlyphSlots)), 0, 0, 0};
        items.push_back(glyph);
      }
    }
    for (int s = 0; s < 3; ++s)
      items.push_back(record(0, {1048, y + 18 + 14.0f * s, 56, 12}, grey(0.8f), 3));
    Instance button = record(0, {1140, y + 20, 32, 32},
                             hover && row == 3 ? Vec4{0.2f, 0.5f, 0.9f, 1} : grey(0.9f), 6);
    button.params.x = 1;
    button.border = grey(0.6f);
    items.push_back(button);
    for (Instance& r : items)
      r.clip = list_clip;
    out.insert(out.end(), items.begin(), items.end());
  }
  return out;
}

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

// The same records through cairo: boxes as rounded paths, the shadow as a
// translucent box (cairo has no blur), glyphs as A8 masks.
void BM_CairoFullFrame(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_t* glyph = cairo_image_surface_create(CAIRO_FORMAT_A8, kGlyphW, kGlyphH);
  {
    const std::vector<uint8_t> page = glyph_page();
    unsigned char* data = cairo_image_surface_get_data(glyph);
    const int stride = cairo_image_surface_get_stride(glyph);
    for (uint32_t y = 0; y < kGlyphH; ++y)
      for (uint32_t x = 0; x < kGlyphW; ++x)
        data[y * stride + x] = page[y * kAtlasPageSize + x];
    cairo_surface_mark_dirty(glyph);
  }
  const std::vector<Instance> frame = history_frame(0, false);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, kClear.x, kClear.y, kClear.z, 1);
    cairo_paint(cr);
    for (const Instance& r : frame) {
      cairo_save(cr);
      if (r.clip != kUnboundedClip) {
        cairo_rectangle(cr, r.clip.x, r.clip.y, r.clip.z - r.clip.x, r.clip.w - r.clip.y);
        cairo_clip(cr);
      }
      const double a = r.fill.w;
      if (r.params.y == 2.0f) {
        cairo_set_source_rgba(cr, r.fill.x / a, r.fill.y / a, r.fill.z / a, a);
        cairo_mask_surface(cr, glyph, r.rect.x, r.rect.y);
      } else {
        cairo_rounded(cr, r.rect, r.radii.x);
        cairo_set_source_rgba(cr, r.fill.x / a, r.fill.y / a, r.fill.z / a, a);
        if (r.params.x > 0) {
          cairo_fill_preserve(cr);
          cairo_set_line_width(cr, r.params.x);
          cairo_set_source_rgba(cr, r.border.x, r.border.y, r.border.z, r.border.w);
          cairo_stroke(cr);
        } else {
          cairo_fill(cr);
        }
      }
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(glyph);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_TarnFullFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarnHoverRecolour)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarnScroll40)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double cairo = reporter.times["BM_CairoFullFrame/real_time"];
  for (const auto& [name, time] : reporter.times) {
    if (cairo > 0 && name.starts_with("BM_Tarn"))
      std::printf("%s / cairo full frame: %.2f\n", name.c_str(), time / cairo);
  }
  benchmark::Shutdown();
  return 0;
}
