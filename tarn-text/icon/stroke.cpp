// General stroking through FreeType's FT_Stroker: the outline is handed over
// in fixed point at 1/256 of a device pixel and read back as a path.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tarn-text/icon/path.h"
#include "tarn-text/outline/freetype.h"

namespace tarn::icon {
namespace {

// Passed as the user pointer to the four callbacks below, so they all append to one builder while
// FreeType walks the stroked outline.
struct ReadBack {
  PathBuilder builder{0.25f, true};
  // Has no default: stroke_path sets it to 1 / scale before decomposing. With a scale of 256, a
  // coordinate of 384 reads back as 1.5.
  double inv;
  Point at(const FT_Vector* v) const {
    return {static_cast<float>(static_cast<double>(v->x) * inv),
            static_cast<float>(static_cast<double>(v->y) * inv)};
  }
};

// FreeType reports no end of contour, so the start of the next one closes the one before;
// stroke_path closes the last. As in the other callbacks, returning 0 lets the walk go on, and any
// other value would stop it.
int read_move(const FT_Vector* to, void* user) {
  auto* r = static_cast<ReadBack*>(user);
  r->builder.close();
  r->builder.move_to(r->at(to));
  return 0;
}
int read_line(const FT_Vector* to, void* user) {
  auto* r = static_cast<ReadBack*>(user);
  r->builder.line_to(r->at(to));
  return 0;
}
int read_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* r = static_cast<ReadBack*>(user);
  r->builder.quad_to(r->at(c), r->at(to));
  return 0;
}
int read_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* r = static_cast<ReadBack*>(user);
  r->builder.cubic_to(r->at(c1), r->at(c2), r->at(to));
  return 0;
}

}  // namespace

std::optional<Path> stroke_path(const Path& path, const StrokeStyle& style, float res_scale) {
  FT_Library lib = freetype::thread_library();
  // Written as a negated comparison so that a NaN width is turned away along with zero and
  // negative ones.
  if (lib == nullptr || !(style.width > 0) || !std::isfinite(style.width)) return std::nullopt;
  freetype::Stroker stroker = freetype::new_stroker(lib);
  if (!stroker) return std::nullopt;

  // Fixed-point units per path unit. A res_scale below 1 counts as 1, and a res_scale of 2 gives
  // 512.
  const double scale = 256.0 * std::max(1.0, static_cast<double>(res_scale));
  const FT_Stroker_LineCap cap = style.cap == LineCap::Square  ? FT_STROKER_LINECAP_SQUARE
                                 : style.cap == LineCap::Round ? FT_STROKER_LINECAP_ROUND
                                                               : FT_STROKER_LINECAP_BUTT;
  // SVG bevels a miter that passes stroke-miterlimit; FreeType's
  // variable miter would clip it into a spike instead.
  const FT_Stroker_LineJoin join = style.join == LineJoin::Bevel ? FT_STROKER_LINEJOIN_BEVEL
                                   : style.join == LineJoin::Round
                                       ? FT_STROKER_LINEJOIN_ROUND
                                       : FT_STROKER_LINEJOIN_MITER_FIXED;
  // The stroker takes a radius, hence half the width. The bound is 2^28 and is tested before
  // lround, which has no defined result for a value its return type cannot hold.
  if (!(style.width * 0.5 * scale <= 268435456.0)) return std::nullopt;
  // The limit is handed over as 16.16 fixed point, so 4 becomes 262144; the upper clamp keeps the
  // product small.
  const double miter = std::clamp(static_cast<double>(style.miter_limit), 1.0, 1000.0);
  FT_Stroker_Set(stroker.get(), static_cast<FT_Fixed>(std::lround(style.width * 0.5 * scale)), cap,
                 join, static_cast<FT_Fixed>(std::lround(miter * 65536.0)));

  // FreeType's stroker needs every subpath to hold a segment of non-zero
  // length (a closed subpath without one crashes it) and coordinates well
  // inside its 64-bit fixed-point range.
  constexpr double kMaxFixed = 268435456.0;
  // Latches to false at the first bad coordinate. From then on fixed() yields zeros, so lround is
  // never given a NaN or a huge value, and the whole result is dropped after the loop.
  bool in_range = true;
  auto fixed = [&](Point p) {
    const double x = p.x * scale, y = p.y * scale;
    if (!(std::fabs(x) <= kMaxFixed) || !(std::fabs(y) <= kMaxFixed)) in_range = false;
    return FT_Vector{static_cast<FT_Pos>(std::lround(in_range ? x : 0)),
                     static_cast<FT_Pos>(std::lround(in_range ? y : 0))};
  };
  auto same = [](const FT_Vector& a, const FT_Vector& b) { return a.x == b.x && a.y == b.y; };
  struct Segment {
    int kind;  // 1 line, 2 quadratic, 3 cubic
    FT_Vector p[3];
  };
  struct Subpath {
    FT_Vector start;
    bool open = true;
    std::vector<Segment> segments;
  };
  std::vector<Subpath> subpaths;
  const float tolerance = 0.25f / std::max(1.0f, res_scale);
  // Points and weights are consumed at different rates: a verb takes zero to three points, and
  // only a conic takes a weight.
  size_t pi = 0, wi = 0;
  // The unrounded pen position, needed as the start of a conic; `at` is the same position in fixed
  // point, used to spot segments that go nowhere.
  Point current{};
  FT_Vector at{};
  // Drops a segment whose points all round to the pen position. A curve that ends where it began
  // is kept if a control point lies elsewhere. The path has to begin with a Move, because back()
  // needs a subpath to add to.
  auto add = [&](Segment seg, FT_Vector end) {
    bool moves = !same(end, at);
    for (int i = 0; i + 1 < seg.kind; ++i)
      moves |= !same(seg.p[i], at);
    if (moves) subpaths.back().segments.push_back(seg);
    at = end;
  };
  for (const Verb v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case Verb::Move:
        subpaths.push_back({fixed(p[0]), true, {}});
        at = subpaths.back().start;
        current = p[0];
        pi += 1;
        break;
      case Verb::Close:
        // Only the flag changes here; the stroker itself draws the closing edge when the subpath
        // ends.
        if (!subpaths.empty()) subpaths.back().open = false;
        break;
      case Verb::Line: {
        const FT_Vector to = fixed(p[0]);
        add({1, {to}}, to);
        current = p[0];
        pi += 1;
        break;
      }
      case Verb::Quad: {
        const FT_Vector c = fixed(p[0]), to = fixed(p[1]);
        add({2, {c, to}}, to);
        current = p[1];
        pi += 2;
        break;
      }
      case Verb::Cubic: {
        const FT_Vector c1 = fixed(p[0]), c2 = fixed(p[1]), to = fixed(p[2]);
        add({3, {c1, c2, to}}, to);
        current = p[2];
        pi += 3;
        break;
      }
      case Verb::Conic: {
        // FreeType has no weighted curves, so the conic becomes plain quadratics, returned as
        // pairs of control and end point. The tolerance is a quarter of a device pixel.
        const std::vector<Point> quads =
            conic_to_quads(current, p[0], p[1], path.weights[wi++], tolerance);
        for (size_t q = 0; q + 1 < quads.size(); q += 2) {
          const FT_Vector c = fixed(quads[q]), to = fixed(quads[q + 1]);
          add({2, {c, to}}, to);
        }
        current = p[1];
        pi += 2;
        break;
      }
    }
  }
  if (!in_range) return std::nullopt;
  for (Subpath& sp : subpaths) {
    // A subpath that lost every segment draws nothing, not even a dot for round caps.
    if (sp.segments.empty()) continue;
    // An open subpath gets caps at both ends, a closed one a join where its ends meet.
    FT_Stroker_BeginSubPath(stroker.get(), &sp.start, sp.open);
    for (Segment& seg : sp.segments) {
      if (seg.kind == 1) {
        FT_Stroker_LineTo(stroker.get(), &seg.p[0]);
      } else if (seg.kind == 2) {
        FT_Stroker_ConicTo(stroker.get(), &seg.p[0], &seg.p[1]);
      } else {
        FT_Stroker_CubicTo(stroker.get(), &seg.p[0], &seg.p[1], &seg.p[2]);
      }
    }
    FT_Stroker_EndSubPath(stroker.get());
  }

  FT_UInt num_points = 0, num_contours = 0;
  if (FT_Stroker_GetCounts(stroker.get(), &num_points, &num_contours) != 0 || num_points == 0) {
    return std::nullopt;
  }
  std::optional<freetype::Outline> owned = freetype::Outline::make(lib, num_points, num_contours);
  if (!owned) return std::nullopt;
  FT_Outline& outline = owned->get();
  // Export appends after the counts already in the outline, so they restart at zero and the points
  // fill the arrays just sized for them.
  outline.n_points = 0;
  outline.n_contours = 0;
  FT_Stroker_Export(stroker.get(), &outline);
  ReadBack back;
  back.inv = 1.0 / scale;
  // The two trailing zeros are shift and delta: coordinates reach the callbacks unchanged, and
  // ReadBack does the scaling.
  FT_Outline_Funcs funcs{read_move, read_line, read_conic, read_cubic, 0, 0};
  const FT_Error error = FT_Outline_Decompose(&outline, &funcs, &back);
  if (error != 0) return std::nullopt;
  back.builder.close();
  return back.builder.finish();
}

}  // namespace tarn::icon
