// General stroking through FreeType's FT_Stroker: the outline is handed over
// in fixed point at 1/256 of a device pixel and read back as a path.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "tarn-text/icon/path.h"

namespace tarn::icon {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};

FT_Library stroke_library() {
  thread_local std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return std::unique_ptr<FT_LibraryRec_, LibraryDeleter>(lib);
  }();
  return library.get();
}

struct StrokerDeleter {
  void operator()(FT_Stroker s) const { FT_Stroker_Done(s); }
};

struct ReadBack {
  PathBuilder builder{0.25f, true};
  double inv;
  Point at(const FT_Vector* v) const {
    return {static_cast<float>(static_cast<double>(v->x) * inv),
            static_cast<float>(static_cast<double>(v->y) * inv)};
  }
};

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
  FT_Library lib = stroke_library();
  if (lib == nullptr || !(style.width > 0) || !std::isfinite(style.width)) return std::nullopt;
  FT_Stroker raw = nullptr;
  if (FT_Stroker_New(lib, &raw) != 0) return std::nullopt;
  std::unique_ptr<FT_StrokerRec_, StrokerDeleter> stroker(raw);

  const double scale = 256.0 * std::max(1.0, static_cast<double>(res_scale));
  const FT_Stroker_LineCap cap = style.cap == 1   ? FT_STROKER_LINECAP_SQUARE
                                 : style.cap == 2 ? FT_STROKER_LINECAP_ROUND
                                                  : FT_STROKER_LINECAP_BUTT;
  const FT_Stroker_LineJoin join = style.join == 0   ? FT_STROKER_LINEJOIN_BEVEL
                                   : style.join == 2 ? FT_STROKER_LINEJOIN_ROUND
                                                     : FT_STROKER_LINEJOIN_MITER_VARIABLE;
  const double miter = std::clamp(static_cast<double>(style.miter_limit), 1.0, 1000.0);
  FT_Stroker_Set(stroker.get(), static_cast<FT_Fixed>(std::lround(style.width * 0.5 * scale)), cap,
                 join, static_cast<FT_Fixed>(std::lround(miter * 65536.0)));

  auto fixed = [&](Point p) {
    return FT_Vector{static_cast<FT_Pos>(std::lround(p.x * scale)),
                     static_cast<FT_Pos>(std::lround(p.y * scale))};
  };
  // Subpaths are open unless a close ends them, so look ahead for it.
  const float tolerance = 0.25f / std::max(1.0f, res_scale);
  size_t pi = 0, wi = 0;
  bool in_subpath = false;
  Point current{};
  for (size_t i = 0; i < path.verbs.size(); ++i) {
    const Verb v = path.verbs[i];
    const Point* p = path.points.data() + pi;
    if (v == Verb::Move) {
      if (in_subpath) FT_Stroker_EndSubPath(stroker.get());
      bool open = true;
      for (size_t j = i + 1; j < path.verbs.size() && path.verbs[j] != Verb::Move; ++j) {
        if (path.verbs[j] == Verb::Close) open = false;
      }
      FT_Vector to = fixed(p[0]);
      FT_Stroker_BeginSubPath(stroker.get(), &to, open);
      in_subpath = true;
      current = p[0];
      pi += 1;
      continue;
    }
    if (v == Verb::Close) {
      if (in_subpath) FT_Stroker_EndSubPath(stroker.get());
      in_subpath = false;
      continue;
    }
    if (!in_subpath) return std::nullopt;
    if (v == Verb::Line) {
      FT_Vector to = fixed(p[0]);
      FT_Stroker_LineTo(stroker.get(), &to);
      current = p[0];
      pi += 1;
    } else if (v == Verb::Quad) {
      FT_Vector c = fixed(p[0]), to = fixed(p[1]);
      FT_Stroker_ConicTo(stroker.get(), &c, &to);
      current = p[1];
      pi += 2;
    } else if (v == Verb::Cubic) {
      FT_Vector c1 = fixed(p[0]), c2 = fixed(p[1]), to = fixed(p[2]);
      FT_Stroker_CubicTo(stroker.get(), &c1, &c2, &to);
      current = p[2];
      pi += 3;
    } else {
      const std::vector<Point> quads =
          conic_to_quads(current, p[0], p[1], path.weights[wi++], tolerance);
      for (size_t q = 0; q + 1 < quads.size(); q += 2) {
        FT_Vector c = fixed(quads[q]), to = fixed(quads[q + 1]);
        FT_Stroker_ConicTo(stroker.get(), &c, &to);
      }
      current = p[1];
      pi += 2;
    }
  }
  if (in_subpath) FT_Stroker_EndSubPath(stroker.get());

  FT_UInt num_points = 0, num_contours = 0;
  if (FT_Stroker_GetCounts(stroker.get(), &num_points, &num_contours) != 0 || num_points == 0) {
    return std::nullopt;
  }
  FT_Outline outline;
  if (FT_Outline_New(lib, num_points, static_cast<FT_Int>(num_contours), &outline) != 0) {
    return std::nullopt;
  }
  outline.n_points = 0;
  outline.n_contours = 0;
  FT_Stroker_Export(stroker.get(), &outline);
  ReadBack back;
  back.inv = 1.0 / scale;
  FT_Outline_Funcs funcs{read_move, read_line, read_conic, read_cubic, 0, 0};
  const FT_Error error = FT_Outline_Decompose(&outline, &funcs, &back);
  FT_Outline_Done(lib, &outline);
  if (error != 0) return std::nullopt;
  back.builder.close();
  return back.builder.finish();
}

}  // namespace tarn::icon
