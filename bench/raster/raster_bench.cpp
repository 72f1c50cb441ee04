// Fills of glyph-sized and icon-sized outlines by the icon code's analytic
// coverage rasteriser (and its route for whole icon shapes), against
// FreeType's smooth rasteriser and cairo on the same outlines. Glyphs come
// from DejaVu Sans, unhinted. Checks first that the three fill each outline
// alike, then prints the time ratios at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "tarn-text/icon/analytic_coverage/rasterize.h"
#include "tarn-text/icon/area.h"
#include "tarn-text/icon/path.h"
#include "tarn-text/icon/svg_path.h"

namespace {

using tarn::Point;
using tarn::icon::Path;
using tarn::icon::PathBuilder;
using tarn::icon::Verb;

// fixture() opens this file before any outline is built. If the font is missing the program prints
// the path and exits with status 1, so no check or timing runs without it.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One shape in both forms the rasterisers need: `path` feeds the analytic rasteriser and the cairo
// target, `ft` feeds FreeType. `ft` does not own its outline; it points into Fixture::owned and is
// valid only while that vector keeps its elements in place.
struct Outline {
  Path path;       // pixels, y down, inside [0, size)
  FT_Outline* ft;  // 26.6, y up, same placement
  int size;
};

// Everything the checks and benchmarks share, built once by fixture(). The outlines are looked up
// by the names in kNames, and `owned` holds the FreeType outlines that their `ft` pointers refer
// to.
struct Fixture {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::map<std::string, Outline> outlines;
  std::vector<FT_Outline> owned;
};

Fixture& fixture();

// The FreeType outline of a path (y flipped into FreeType's y-up space).
FT_Outline* to_ft(Fixture& f, const Path& path, int size) {
  std::vector<FT_Vector> pts;
  std::vector<char> tags;
  std::vector<short> contours;
  size_t pi = 0;
  // Converts pixels to 26.6 fixed point, 64 units to the pixel, and flips y about the mask's
  // height: in an 18-pixel mask the point (2, 5) becomes (128, 832), since (18 - 5) * 64 = 832.
  auto put = [&](Point p, char tag) {
    pts.push_back({std::lround(p.x * 64), std::lround((static_cast<float>(size) - p.y) * 64)});
    tags.push_back(tag);
  };
  for (Verb v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case Verb::Move:
        // FreeType marks a contour by the index of its last point, known only once the next
        // contour starts. A triangle followed by a four-point contour gives the indices 2 and 6;
        // the last one is pushed after the loop.
        if (!pts.empty()) contours.push_back(static_cast<short>(pts.size() - 1));
        put(p[0], FT_CURVE_TAG_ON);
        pi += 1;
        break;
      case Verb::Line:
        put(p[0], FT_CURVE_TAG_ON);
        pi += 1;
        break;
      case Verb::Quad:
        put(p[0], FT_CURVE_TAG_CONIC);
        put(p[1], FT_CURVE_TAG_ON);
        pi += 2;
        break;
      case Verb::Cubic:
        put(p[0], FT_CURVE_TAG_CUBIC);
        put(p[1], FT_CURVE_TAG_CUBIC);
        put(p[2], FT_CURVE_TAG_ON);
        pi += 3;
        break;
      case Verb::Conic:
        pi += 2;
        break;
      // Adds no point, because FreeType joins a contour's last point back to its first by itself.
      case Verb::Close:
        break;
    }
  }
  contours.push_back(static_cast<short>(pts.size() - 1));
  FT_Outline out;
  // Allocates the three arrays at exactly these counts, so the copies below fill them completely.
  // The fill flags stay clear of even-odd, which leaves FreeType on the nonzero rule that
  // fill_ours asks for.
  FT_Outline_New(f.lib, static_cast<FT_UInt>(pts.size()), static_cast<FT_Int>(contours.size()),
                 &out);
  std::copy(pts.begin(), pts.end(), out.points);
  std::copy(tags.begin(), tags.end(), out.tags);
  std::copy(contours.begin(), contours.end(), out.contours);
  f.owned.push_back(out);
  // The pointer outlives later calls only because fixture() reserves room in `owned` up front; a
  // push_back that reallocated would leave every earlier Outline::ft dangling.
  return &f.owned.back();
}

// Walks FreeType's point list and rebuilds it as a path of explicit segments. The glyph slot
// belongs to the face and is overwritten by the next load, so the points are read out before
// returning.
Path glyph_path(Fixture& f, char ch, int size) {
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size));
  FT_Load_Char(f.face, static_cast<FT_ULong>(ch), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  const FT_Outline& o = f.face->glyph->outline;
  const float ascent = static_cast<float>(f.face->size->metrics.ascender) / 64.0f;
  PathBuilder b(0.25f, false);
  // Turns 26.6 y-up into pixels y-down, measured from the ascender, with one pixel of margin on
  // the left. With an ascent of 15, a point at (128, 640) lands at (3, 5).
  auto pt = [&](int i) { return Point{o.points[i].x / 64.0f + 1, ascent - o.points[i].y / 64.0f}; };
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int end = o.contours[c];
    // Each contour is taken to begin with an on-curve point, as its first point's tag is not
    // looked at.
    b.move_to(pt(start));
    for (int i = start + 1; i <= end; ++i) {
      const char tag = FT_CURVE_TAG(o.tags[i]);
      if (tag == FT_CURVE_TAG_ON) {
        b.line_to(pt(i));
      } else if (tag == FT_CURVE_TAG_CONIC) {
        const Point ctrl = pt(i);
        // A quadratic contour may leave out the on-curve point between two controls; it lies
        // halfway between them, so controls at (2, 0) and (4, 2) imply an end at (3, 1). A control
        // that is last in its contour ends at the contour's start instead.
        const bool next_on = i + 1 > end || FT_CURVE_TAG(o.tags[i + 1]) == FT_CURVE_TAG_ON;
        const Point to = i + 1 > end ? pt(start)
                         : next_on   ? pt(i + 1)
                                   : Point{(ctrl.x + pt(i + 1).x) / 2, (ctrl.y + pt(i + 1).y) / 2};
        b.quad_to(ctrl, to);
        // Steps over the on-curve point just used as the end, which would otherwise add a
        // zero-length line. An implied midpoint skips nothing, as the next control still has its
        // own curve to start.
        if (next_on && i + 1 <= end) ++i;
      } else {
        b.cubic_to(pt(i), pt(i + 1), i + 2 > end ? pt(start) : pt(i + 2));
        // Two more points belong to this cubic, and the loop's own step moves on to the point
        // after them.
        i += 2;
      }
    }
    b.close();
    start = end + 1;
  }
  return b.finish().value();
}

Path svg_path(const char* d, float scale) {
  PathBuilder b(0.25f / scale, false);
  for (const auto& s : tarn::icon::parse_icon_path_attr(d)) {
    // Reads the coordinate pair that starts at v[i], so the second point of a segment is P(2) and
    // the third P(4).
    auto P = [&](int i) { return Point{s.v[i] * scale, s.v[i + 1] * scale}; };
    using Tag = tarn::icon::PathSegment::Tag;
    switch (s.tag) {
      case Tag::MoveTo:
        b.move_to(P(0));
        break;
      case Tag::LineTo:
        b.line_to(P(0));
        break;
      case Tag::QuadTo:
        b.quad_to(P(0), P(2));
        break;
      case Tag::CubicTo:
        b.cubic_to(P(0), P(2), P(4));
        break;
      case Tag::ConicTo:
        // The points start at v[1] here, because v[0] holds the conic's weight, which is passed on
        // unscaled.
        b.conic_to(P(1), P(3), s.v[0]);
        break;
      case Tag::Close:
        b.close();
        break;
    }
  }
  return b.finish().value();
}

// Builds the outlines on the first call and returns the same object afterwards. masks_agree()
// makes that first call from main, so loading the font and parsing the icons never falls inside a
// timed loop.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture f;
    // Must be at least the number of outlines added below, five at present, so that the pointers
    // to_ft() returns stay good. Moving the finished Fixture out of the lambda keeps the vector's
    // storage, and the pointers with it.
    f.owned.reserve(16);
    FT_Init_FreeType(&f.lib);
    if (FT_New_Face(f.lib, kFont, 0, &f.face) != 0) {
      std::fprintf(stderr, "bench_raster: cannot open %s\n", kFont);
      std::exit(1);
    }
    for (auto [name, ch] : {std::pair{"glyph g 16", 'g'}, {"glyph @ 16", '@'}}) {
      // The mask is 18 pixels for a 16-pixel glyph, leaving room for the margin glyph_path() adds.
      Path p = glyph_path(f, ch, 16);
      f.outlines[name] = {p, to_ft(f, p, 18), 18};
    }
    const char* search =
        "M6.88889 11.7778C9.58889 11.7778 11.7778 9.58889 11.7778 6.88889C11.7778 4.18889 9.58889 "
        "2 "
        "6.88889 2C4.18889 2 2 4.18889 2 6.88889C2 9.58889 4.18889 11.7778 6.88889 11.7778ZM6.9 "
        "3.5C5 3.5 3.5 5 3.5 6.9C3.5 8.8 5 10.3 6.9 10.3C8.8 10.3 10.3 8.8 10.3 6.9C10.3 5 8.8 3.5 "
        "6.9 3.5Z";
    // The star crosses itself, and its middle has winding number two: the nonzero rule fills it
    // where even-odd would leave a hole, so it also shows whether the three use the same rule.
    const char* star = "M8 1 10 15 1 5H15L6 15Z";
    for (auto [name, d, scale] :
         {std::tuple{"icon ring 24", search, 1.5f}, std::tuple{"icon ring 48", search, 3.0f},
          std::tuple{"icon star 32", star, 2.0f}}) {
      Path p = svg_path(d, scale);
      // The icons are drawn in a 16-unit box, so the scales 1.5, 3 and 2 give masks of 24, 48 and
      // 32 pixels, the numbers in their names.
      const int size = static_cast<int>(16 * scale);
      f.outlines[name] = {p, to_ft(f, p, size), size};
    }
    return f;
  }();
  return f;
}

// FreeType's smooth rasteriser into a size × size grey bitmap.
struct FreeTypeTarget {
  std::vector<unsigned char> buffer;
  // Points into `buffer`, so a copied target would still draw into the original's pixels.
  FT_Bitmap bitmap{};

  explicit FreeTypeTarget(int size) : buffer(static_cast<size_t>(size) * size) {
    bitmap.rows = static_cast<unsigned>(size);
    bitmap.width = static_cast<unsigned>(size);
    // A positive pitch puts the top row first, so the y-up outline comes out in the same row order
    // as the other two masks.
    bitmap.pitch = size;
    bitmap.buffer = buffer.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  }
  void fill(FT_Library lib, FT_Outline* outline) {
    // FreeType draws into the bitmap without clearing it, so pixels of the last fill would remain.
    // The clearing is part of the measured time, as it is in CairoTarget::fill().
    std::fill(buffer.begin(), buffer.end(), 0);
    FT_Outline_Get_Bitmap(lib, outline, &bitmap);
  }
};

// A cairo A8 surface holding the outline as its current path, built once, so
// that each fill only clears and rasterises.
struct CairoTarget {
  cairo_surface_t* surface;
  cairo_t* cr;

  explicit CairoTarget(const Outline& o)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, o.size, o.size)),
        cr(cairo_create(surface)) {
    size_t pi = 0;
    // The current point, which cairo's cubic curves leave implicit but the conversion of a
    // quadratic needs.
    Point cur{};
    for (Verb v : o.path.verbs) {
      const Point* p = o.path.points.data() + pi;
      switch (v) {
        case Verb::Move:
          cairo_move_to(cr, p[0].x, p[0].y);
          cur = p[0];
          pi += 1;
          break;
        case Verb::Line:
          cairo_line_to(cr, p[0].x, p[0].y);
          cur = p[0];
          pi += 1;
          break;
        case Verb::Quad:
          // Cairo has no quadratic curves, so this raises one to the cubic that traces the same
          // curve: each control lies two thirds of the way from an end to the quadratic's control.
          // From 0 to 6 with the control at 3, the cubic's controls are 2 and 4.
          cairo_curve_to(cr, cur.x + 2.0 / 3 * (p[0].x - cur.x), cur.y + 2.0 / 3 * (p[0].y - cur.y),
                         p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y),
                         p[1].x, p[1].y);
          cur = p[1];
          pi += 2;
          break;
        case Verb::Cubic:
          cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
          cur = p[2];
          pi += 3;
          break;
        case Verb::Conic:
          pi += 2;
          break;
        case Verb::Close:
          cairo_close_path(cr);
          break;
      }
    }
  }
  CairoTarget(const CairoTarget&) = delete;
  CairoTarget& operator=(const CairoTarget&) = delete;
  ~CairoTarget() {
    // The context holds its own reference to the surface, so both calls are needed to free it.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void fill() {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Keeps the path for the next fill; plain cairo_fill would drop it, and every later iteration
    // would time an empty fill.
    cairo_fill_preserve(cr);
    // Finishes any pending drawing, which cairo requires before the pixels are read directly.
    cairo_surface_flush(surface);
  }
  // Packs the rows tightly for compare(). Cairo pads each A8 row to a multiple of four bytes, so
  // an 18-pixel row takes 20 and the surface cannot be copied in one piece.
  std::vector<uint8_t> mask(int size) const {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y)
      std::copy_n(data + static_cast<ptrdiff_t>(y) * stride, size, out.begin() + y * size);
    return out;
  }
};

void fill_ours(const Outline& o, std::vector<uint8_t>& mask) {
  tarn::icon::analytic_coverage::rasterize_path(o.path, tarn::icon::FillRule::NonZero,
                                                static_cast<uint32_t>(o.size), o.size, mask);
}

void BM_Aaa(benchmark::State& state, std::string name) {
  const Outline& o = fixture().outlines.at(name);
  std::vector<uint8_t> mask(static_cast<size_t>(o.size) * o.size);
  for (auto _ : state) {
    fill_ours(o, mask);
    benchmark::DoNotOptimize(mask.data());
  }
}

void BM_FreeType(benchmark::State& state, std::string name) {
  Fixture& f = fixture();
  const Outline& o = f.outlines.at(name);
  FreeTypeTarget target(o.size);
  for (auto _ : state) {
    target.fill(f.lib, o.ft);
    benchmark::DoNotOptimize(target.buffer.data());
  }
}

void BM_Cairo(benchmark::State& state, std::string name) {
  const Outline& o = fixture().outlines.at(name);
  CairoTarget target(o);
  for (auto _ : state) {
    target.fill();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
  }
}

// Each name must be a key of Fixture::outlines, or `at` throws. main also builds the benchmark
// names from them and looks the times up by the same strings.
const char* kNames[] = {"glyph g 16", "glyph @ 16", "icon ring 24", "icon ring 48", "icon star 32"};

// How far the three masks may differ and still count as the same fill: the
// tolerance the rasteriser's tests hold it to against cairo. It snaps edge
// ends to quarter pixels in y, so a pixel may differ by up to 64 levels; the
// mean stays below 6 levels and the total coverage within 5 percent.
constexpr int kMaxPixelDiff = 64;
constexpr double kMaxMeanDiff = 6.0;
constexpr double kMaxAreaError = 0.05;

struct MaskDiff {
  int max = 0;
  double mean = 0;
  double area_ratio = 1;
};

// Both masks must have the same size. With 255, 128, 0, 0 against 255, 100, 0, 0 the largest
// difference is 28, the mean 7 and the area ratio 383 / 355, about 1.08, which fails on both mean
// and area.
MaskDiff compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer) {
  MaskDiff d;
  double sum = 0, area_ours = 0, area_peer = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int diff = std::abs(int{ours[i]} - int{peer[i]});
    d.max = std::max(d.max, diff);
    sum += diff;
    area_ours += ours[i];
    area_peer += peer[i];
  }
  d.mean = sum / static_cast<double>(ours.size());
  // Two empty masks count as equal; coverage against an empty peer gives infinity, which no
  // tolerance accepts.
  d.area_ratio = area_peer > 0 ? area_ours / area_peer : (area_ours > 0 ? INFINITY : 1.0);
  return d;
}

bool agrees(const char* outline, const char* peer, const MaskDiff& d) {
  // The limits catch different errors: one pixel wrong by 255 in an 18 × 18 mask moves the mean by
  // only 0.79, so the maximum has to find it, while the area ratio finds small errors that all
  // lean one way.
  const bool ok = d.max <= kMaxPixelDiff && d.mean <= kMaxMeanDiff &&
                  std::fabs(d.area_ratio - 1.0) <= kMaxAreaError;
  std::printf("%-14s %-9s max %3d  mean %5.2f  area %5.3f  %s\n", outline, peer, d.max, d.mean,
              d.area_ratio, ok ? "same fill" : "DIFFERENT FILL");
  return ok;
}

// Fills every outline once with all three rasterisers and checks that the
// masks agree, so that the times compare the same work.
bool masks_agree() {
  Fixture& f = fixture();
  bool ok = true;
  for (const char* name : kNames) {
    const Outline& o = f.outlines.at(name);
    std::vector<uint8_t> ours(static_cast<size_t>(o.size) * o.size);
    fill_ours(o, ours);
    FreeTypeTarget ft(o.size);
    ft.fill(f.lib, o.ft);
    CairoTarget cairo(o);
    cairo.fill();
    // The comparison stands before `&& ok` so that it still runs, and prints its line, after an
    // earlier one has failed.
    ok = agrees(name, "freetype", compare(ours, ft.buffer)) && ok;
    ok = agrees(name, "cairo", compare(ours, cairo.mask(o.size))) && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the command line is read, so a benchmark filter does not narrow the check.
  if (!masks_agree()) {
    std::fprintf(stderr, "bench_raster: the rasterisers do not fill the same outlines\n");
    return 1;
  }
  for (const char* name : kNames) {
    benchmark::RegisterBenchmark((std::string("aaa/") + name).c_str(), BM_Aaa, std::string(name));
    benchmark::RegisterBenchmark((std::string("freetype/") + name).c_str(), BM_FreeType,
                                 std::string(name));
    benchmark::RegisterBenchmark((std::string("cairo/") + name).c_str(), BM_Cairo,
                                 std::string(name));
  }
  bench::initialize_with_repetitions(argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-14s %18s %14s\n", "outline", "aaa / freetype", "aaa / cairo");
  for (const char* name : kNames) {
    // The median over the repetitions when there are several. A benchmark filtered out on the
    // command line gives NaN, and its ratios print as such; a ratio below 1 means the analytic
    // rasteriser was faster.
    const double aaa = reporter.time_of(std::string("aaa/") + name);
    std::printf("%-14s %18.2f %14.2f\n", name,
                aaa / reporter.time_of(std::string("freetype/") + name),
                aaa / reporter.time_of(std::string("cairo/") + name));
  }
  benchmark::Shutdown();
  return 0;
}
