/*
 * Makes a glyph's coverage mask from its font outline. The outline is loaded in font units, scaled
 * to pixels with y up, then optionally slanted, emboldened, fitted vertically and flattened before
 * FreeType fills it. The order matters, since each step works on the coordinates the one before
 * left. The stages live in buffers reused per thread, and the path handed on is a view into one of
 * them, so it holds only until the next glyph on that thread. An empty mask means there is nothing
 * to draw, while no mask means the fill failed.
 */
#include "tarn-text/raster/outline_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "tarn-text/outline/freetype.h"

namespace tarn {
namespace {

using MaskPoint = PathPoint;

// Drops each coordinate to single precision but keeps the point type, so later arithmetic starts
// from the rounded value.
MaskPoint to_f32(MaskPoint p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A verb's end point sits at index count - 1, after its control points. Close has no points, so
// callers must rule it out before using that index.
size_t point_count(PathVerb verb) {
  switch (verb) {
    case PathVerb::MoveTo:
    case PathVerb::LineTo:
      return 1;
    case PathVerb::QuadTo:
      return 2;
    case PathVerb::CubicTo:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

PathElement element(PathVerb verb, MaskPoint a = {}, MaskPoint b = {}, MaskPoint c = {}) {
  return PathElement{verb, {a, b, c}};
}

// The stages a glyph's path passes through, kept per thread between glyphs
// so that making a mask allocates only its coverage.
struct MaskScratch {
  std::vector<PathElement> outline;
  // Must stay apart from both neighbours: it is written from the outline and then read while the
  // darkened path is written.
  std::vector<PathElement> turned;
  std::vector<MaskPoint> starts;
  std::vector<PathElement> darkened;
  std::vector<PathElement> flat;
  // The FreeType outline borrows this array and the two below, so none may change until the fill
  // returns.
  std::vector<FT_Vector> ft_points;
  std::vector<char> tags;
  std::vector<short> ends;
};

// The unscaled, unhinted outline of a glyph in font units.
struct OutlineCollector {
  std::vector<PathElement>& path;
  static MaskPoint at(const FT_Vector* v) {
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
  }
  static int move(const FT_Vector* to, void* user) {
    auto* self = static_cast<OutlineCollector*>(user);
    // Closes the contour before this one. The last contour gets its close from the caller, once
    // decomposition is done.
    if (!self->path.empty()) self->path.push_back(element(PathVerb::Close));
    self->path.push_back(element(PathVerb::MoveTo, at(to)));
    return 0;
  }
  static int line(const FT_Vector* to, void* user) {
    static_cast<OutlineCollector*>(user)->path.push_back(element(PathVerb::LineTo, at(to)));
    return 0;
  }
  static int conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<OutlineCollector*>(user)->path.push_back(
        element(PathVerb::QuadTo, at(control), at(to)));
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<OutlineCollector*>(user)->path.push_back(
        element(PathVerb::CubicTo, at(c1), at(c2), at(to)));
    return 0;
  }
};

// The glyph's outline scaled to pixels into `path`; false when it has no
// outline.
bool scaled_glyph_outline(const GlyphRasterRequest& r, std::vector<PathElement>& path) {
  path.clear();
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return false;
  std::vector<uint16_t> coords(r.coords.begin(), r.coords.end());
  freetype::Face owned;
  FT_Face face = nullptr;
  // A face found through the font owner is borrowed. One opened from the bytes is held by `owned`,
  // which must outlive every use of the glyph slot below.
  if (r.font_owner != nullptr) {
    face = freetype::thread_face(r.font_owner, r.face_index, coords, 1);
  } else {
    owned = freetype::open_face(lib, r.font, r.face_index, coords, 1);
    face = owned.get();
  }
  // A zero em size would divide by zero in the scale.
  if (face == nullptr || face->units_per_EM == 0) return false;
  if (FT_Load_Glyph(face, r.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
    return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return false;
  const FT_Outline_Funcs funcs{&OutlineCollector::move,
                               &OutlineCollector::line,
                               &OutlineCollector::conic,
                               &OutlineCollector::cubic,
                               0,
                               0};
  OutlineCollector collected{path};
  if (FT_Outline_Decompose(&slot->outline, &funcs, &collected) != 0) {
    path.clear();
    return false;
  }
  // The outline has points, so a contour is still open here.
  path.push_back(element(PathVerb::Close));
  // Pixels per font unit: at size 16 with 1000 units per em the scale is 0.016, and x = 500 lands
  // on pixel 8.
  const double scale = static_cast<double>(r.size) / face->units_per_EM;
  for (PathElement& e : path) {
    for (MaskPoint& p : e.points)
      p = p * scale;
  }
  return true;
}

template <class F>
void map_points(std::vector<PathElement>& path, F f) {
  // Only the points the verb uses are mapped, so a translation leaves the unused slots alone.
  for (PathElement& e : path) {
    for (size_t i = 0; i < point_count(e.kind); ++i)
      e.points[i] = f(e.points[i]);
  }
}

// Twice the signed area, curves exactly: a quadratic raised to a cubic,
// a cubic's x·y' − y·x' integrated by three-point Gauss–Legendre, exact for
// its degree-5 polynomial.
double cubic_area(MaskPoint p0, MaskPoint p1, MaskPoint p2, MaskPoint p3) {
  // Nodes and weights are moved from [-1, 1] to [0, 1], so the weights sum to 1. A straight cubic
  // from (1, 0) to (0, 1) gives 1, the same as the cross product used for a line.
  static constexpr std::array<std::pair<double, double>, 3> kNodes{{
      {0.5 - 0.3872983346207417, 5.0 / 18.0},
      {0.5, 8.0 / 18.0},
      {0.5 + 0.3872983346207417, 5.0 / 18.0},
  }};
  double sum = 0;
  for (const auto& [t, w] : kNodes) {
    const double u = 1 - t;
    // `b` is the point on the curve at t and `d` its derivative there.
    const MaskPoint b =
        p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    const MaskPoint d = (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
    sum += w * (b.x * d.y - b.y * d.x);
  }
  return sum;
}

// The inner control points lie two thirds of the way from each end to `q`. For (0, 0), (3, 3), (6,
// 0) they are (2, 2) and (4, 2), and the curve is unchanged.
std::pair<MaskPoint, MaskPoint> raise_quad(MaskPoint p0, MaskPoint q, MaskPoint p) {
  return {p0 + (q - p0) * (2.0 / 3.0), p + (q - p) * (2.0 / 3.0)};
}

// Positive for counter-clockwise contours with y up: the unit square from (0, 0) through (1, 0)
// gives 2. Contours are summed, so a hole running the other way subtracts.
double path_area(std::span<const PathElement> path) {
  double area = 0;
  MaskPoint current, start;
  for (const PathElement& e : path) {
    const auto& pt = e.points;
    switch (e.kind) {
      case PathVerb::MoveTo:
        current = start = pt[0];
        break;
      case PathVerb::LineTo:
        area += current.x * pt[0].y - current.y * pt[0].x;
        current = pt[0];
        break;
      case PathVerb::QuadTo: {
        const auto [c1, c2] = raise_quad(current, pt[0], pt[1]);
        area += cubic_area(current, c1, c2, pt[1]);
        current = pt[1];
        break;
      }
      case PathVerb::CubicTo:
        area += cubic_area(current, pt[0], pt[1], pt[2]);
        current = pt[2];
        break;
      case PathVerb::Close:
        // The implied edge back to the start counts too, or the sum would depend on where the
        // contour begins.
        area += current.x * start.y - current.y * start.x;
        current = start;
        break;
    }
  }
  return area;
}

// Each contour run backwards and closed, into `out`; `starts` is room for
// a contour's segment starts.
void reverse_contours(std::span<const PathElement> path, std::vector<PathElement>& out,
                      std::vector<MaskPoint>& starts) {
  out.clear();
  size_t i = 0;
  while (i < path.size()) {
    // Anything before a move has no start point and is dropped.
    if (path[i].kind != PathVerb::MoveTo) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < path.size() && path[end].kind != PathVerb::MoveTo)
      ++end;
    // The segments' start points: the move's point, then each end point.
    starts.assign(1, path[i].points[0]);
    for (size_t k = i + 1; k < end; ++k) {
      if (path[k].kind != PathVerb::Close)
        starts.push_back(path[k].points[point_count(path[k].kind) - 1]);
    }
    // For move A, line B, line C, close, the starts are A, B, C and the output is move C, line B,
    // line A, close. The old closing edge from C to A becomes the new one from A to C.
    out.push_back(element(PathVerb::MoveTo, starts.back()));
    size_t segment = starts.size() - 1;
    // Compares before it decrements, so k runs from end - 1 down to i + 1 without wrapping.
    for (size_t k = end; k-- > i + 1;) {
      const PathElement& e = path[k];
      if (e.kind == PathVerb::Close) continue;
      // Steps back only for real segments, which keeps it level with the starts collected above.
      const MaskPoint to = starts[--segment];
      if (e.kind == PathVerb::LineTo) out.push_back(element(PathVerb::LineTo, to));
      if (e.kind == PathVerb::QuadTo) out.push_back(element(PathVerb::QuadTo, e.points[0], to));
      // Running a cubic backwards swaps its control points.
      if (e.kind == PathVerb::CubicTo)
        out.push_back(element(PathVerb::CubicTo, e.points[1], e.points[0], to));
    }
    out.push_back(element(PathVerb::Close));
    i = end;
  }
}

// At most two parameters of a cubic, in the order found.
struct TurningPoints {
  std::array<double, 2> t{};
  size_t count = 0;
};

// Parameters in (0, 1) where one coordinate of the cubic turns.
TurningPoints turning_points(double p0, double p1, double p2, double p3) {
  TurningPoints roots;
  // The derivative divided by 3 is a·t² + b·t + c. For 0, 1, 1, 0 this gives a = 0, b = -2, c = 1
  // and a single turn at 0.5.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  auto keep = [&](double t) {
    // Roots at the very ends are left out, since a cut there would make an empty piece.
    if (std::isfinite(t) && t >= 1e-10 && t <= 0.9999999999) roots.t[roots.count++] = t;
  };
  if (a == 0) {
    if (b != 0) keep(-c / b);
    return roots;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return roots;
  // The root takes the sign of b so that the two terms never cancel. The second solution then
  // comes from the product of the roots, c / a, as c / q.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  keep(q / a);
  if (q != 0) keep(c / q);
  // The splitter cuts from the front, so it needs the roots in ascending order.
  if (roots.count == 2 && roots.t[1] < roots.t[0]) std::swap(roots.t[0], roots.t[1]);
  return roots;
}

using Cubic = std::array<MaskPoint, 4>;

// De Casteljau's construction: repeated interpolation gives both halves, which share `mid` exactly
// and so leave no gap.
std::pair<Cubic, Cubic> split_cubic(const Cubic& c, double t) {
  const MaskPoint ab = lerp(c[0], c[1], t), bc = lerp(c[1], c[2], t), cd = lerp(c[2], c[3], t);
  const MaskPoint abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
  const MaskPoint mid = lerp(abc, bcd, t);
  return {{c[0], ab, abc, mid}, {mid, bcd, cd, c[3]}};
}

// A cubic cut at its turning points of one axis: at most three pieces.
struct MonotonePieces {
  std::array<Cubic, 3> piece{};
  size_t count = 0;
  std::span<const Cubic> pieces() const { return {piece.data(), count}; }
};

// The cubic cut where dx/dt = 0 (axis 0) or dy/dt = 0 (axis 1).
MonotonePieces split_cubic_monotone(const Cubic& c, int axis) {
  auto coord = [axis](MaskPoint p) { return axis == 0 ? p.x : p.y; };
  const TurningPoints roots = turning_points(coord(c[0]), coord(c[1]), coord(c[2]), coord(c[3]));
  MonotonePieces out;
  Cubic rest = c;
  double done = 0;
  // Below every root, so the first one is never taken for a duplicate.
  double last = -1;
  for (size_t i = 0; i < roots.count; ++i) {
    const double t = roots.t[i];
    // A double root is cut once: 0, 1, 0, 1 yields 0.5 twice and gives two pieces, not three.
    if (t - last < 1e-12) continue;
    last = t;
    // `rest` covers only [done, 1], so t is rescaled to it. With cuts at 0.25 and 0.75 the second
    // is made at 0.5 / 0.75, about 0.667.
    auto [head, tail] = split_cubic(rest, (t - done) / (1 - done));
    out.piece[out.count++] = head;
    rest = tail;
    done = t;
  }
  // The remainder is added even without a cut, so there is at least one piece.
  out.piece[out.count++] = rest;
  return out;
}

// Emboldens a path by shifting each segment according to its direction and joining the shifted
// segments with lines. It expects outer contours to run counter-clockwise; clockwise ones would
// shrink sideways. Output goes to a borrowed vector that must outlive the builder and must not be
// the path being read.
class DarkenPathBuilder {
 public:
  DarkenPathBuilder(float b, std::vector<PathElement>& out) : b_(b), out_(out) { out_.clear(); }

  void add(const PathElement& e) {
    const auto& pt = e.points;
    switch (e.kind) {
      case PathVerb::MoveTo:
        // A move emits nothing itself, so a contour without segments disappears.
        close();
        current_ = start_ = to_f32(pt[0]);
        break;
      case PathVerb::LineTo:
        line_to(pt[0]);
        break;
      case PathVerb::QuadTo: {
        const MaskPoint p0 = current_;
        const MaskPoint c1 = to_f32(p0 + (pt[0] - p0) * (2.0 / 3.0));
        const MaskPoint c2 = to_f32(pt[1] + (pt[0] - pt[1]) * (2.0 / 3.0));
        cubic_to(c1, c2, pt[1]);
        break;
      }
      case PathVerb::CubicTo:
        cubic_to(pt[0], pt[1], pt[2]);
        break;
      case PathVerb::Close:
        close();
        break;
    }
  }

  // Closes a last contour that came without its own close; otherwise it does nothing.
  void finish() { close(); }

 private:
  MaskPoint offset(MaskPoint d) const {
    constexpr float kTiny = std::numeric_limits<float>::denorm_min();
    const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
    // Rightward segments stay at their height and leftward ones rise by 2b. Upward ones move right
    // by b and downward ones left by b. With b = 0.5 a square from (0, 0) to (10, 10) grows to
    // span (-0.5, 0) to (10.5, 11), so its bottom edge stays put.
    const float sx = dx > kTiny ? -1.0f : (dx < -kTiny ? 1.0f : 0.0f);
    const float sy = dy > kTiny ? 1.0f : (dy < -kTiny ? -1.0f : 0.0f);
    // A segment without length gets (0, b).
    return {sy * b_, b_ + sx * b_};
  }
  void begin(MaskPoint p) {
    // The first segment opens the contour; for later ones this line bridges the gap between two
    // different offsets.
    out_.push_back(element(open_ ? PathVerb::LineTo : PathVerb::MoveTo, p));
    open_ = true;
  }
  void line_to(MaskPoint p) {
    const MaskPoint o = offset(p - current_);
    begin(current_ + o);
    out_.push_back(element(PathVerb::LineTo, p + o));
    // The unshifted end is kept, so directions are taken from the original shape and offsets do
    // not add up.
    current_ = to_f32(p);
  }
  void cubic_to(MaskPoint c1, MaskPoint c2, MaskPoint p) {
    const MonotonePieces x_pieces = split_cubic_monotone({current_, c1, c2, p}, 0);
    for (const Cubic& x_piece : x_pieces.pieces()) {
      // Each piece is cut on the other axis as well. Without turns in x or y, the direction from
      // start to end holds for the whole piece and one offset fits it.
      const MonotonePieces pieces = split_cubic_monotone(x_piece, 1);
      for (const Cubic& piece : pieces.pieces()) {
        const MaskPoint o = offset(piece[3] - current_);
        begin(piece[0] + o);
        out_.push_back(element(PathVerb::CubicTo, piece[1] + o, piece[2] + o, piece[3] + o));
        current_ = to_f32(piece[3]);
      }
    }
  }
  void close() {
    if (!open_) return;
    // The closing edge must be drawn out, because it needs an offset like any other segment.
    line_to(start_);
    out_.push_back(element(PathVerb::Close));
    open_ = false;
  }

  float b_;
  MaskPoint current_, start_;
  bool open_ = false;
  std::vector<PathElement>& out_;
};

// Caps the halving, so one curve gives at most 2^22 lines.
constexpr int kFlattenLevels = 22;

// `bound` is a squared length, tested on each axis separately.
bool flat_enough(MaskPoint second_difference, double bound) {
  return second_difference.x * second_difference.x <= bound &&
         second_difference.y * second_difference.y <= bound;
}

void flatten_quad(MaskPoint p0, MaskPoint p1, MaskPoint p2, int level,
                  std::vector<PathElement>& out) {
  // The curve strays from its chord by a quarter of the second difference, so 0.64 = 0.8² allows
  // 0.2 on each axis. Halving divides the difference by four: (0, 0), (2, 1), (4, 0) has 2 in y,
  // is split once to 0.5 and becomes lines to (2, 0.5) and (4, 0).
  if (level >= kFlattenLevels || flat_enough(p0 + p2 - p1 * 2, 0.64)) {
    out.push_back(element(PathVerb::LineTo, p2));
    return;
  }
  const MaskPoint a = lerp(p0, p1, 0.5), b = lerp(p1, p2, 0.5), m = lerp(a, b, 0.5);
  flatten_quad(p0, a, m, level + 1, out);
  flatten_quad(m, b, p2, level + 1, out);
}

void flatten_cubic(const Cubic& c, int level, std::vector<PathElement>& out) {
  // The square of 4/15. A cubic strays by at most three quarters of its larger second difference,
  // which again allows 0.2 on each axis.
  constexpr double kBound = 0.07111111111111111;
  if (level >= kFlattenLevels || (flat_enough(c[0] + c[2] - c[1] * 2, kBound) &&
                                  flat_enough(c[1] + c[3] - c[2] * 2, kBound))) {
    out.push_back(element(PathVerb::LineTo, c[3]));
    return;
  }
  const auto [head, tail] = split_cubic(c, 0.5);
  // The front half goes first so that the lines come out in path order.
  flatten_cubic(head, level + 1, out);
  flatten_cubic(tail, level + 1, out);
}

// Fills the path (pixels, y up, read as the rasteriser's single-precision
// points) into whole pixels of its point bounds.
std::optional<GlyphMask> fill_path(std::span<const PathElement> path, MaskScratch& scratch) {
  float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  size_t points = 0, contours = 0;
  for (const PathElement& e : path) {
    contours += e.kind == PathVerb::MoveTo ? 1 : 0;
    // Control points count towards the bounds. The curve stays within their hull, so the box may
    // be larger than needed but never too small.
    for (size_t i = 0; i < point_count(e.kind); ++i) {
      const float x = static_cast<float>(e.points[i].x), y = static_cast<float>(e.points[i].y);
      if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
      ++points;
    }
  }
  // Nothing to fill is an empty mask, not a failure.
  if (points == 0) return GlyphMask{};
  const double left = std::floor(min_x), bottom = std::floor(min_y);
  const double right = std::ceil(max_x), top = std::ceil(max_y);
  if (right - left > kMaxSlotSide || top - bottom > kMaxSlotSide) return std::nullopt;
  // FreeType's counts and contour ends are stored here as short, so larger values would not fit.
  if (points > 32767 || contours > 32767) return std::nullopt;

  std::vector<FT_Vector>& ft_points = scratch.ft_points;
  std::vector<char>& tags = scratch.tags;
  std::vector<short>& ends = scratch.ends;
  ft_points.clear();
  tags.clear();
  ends.clear();
  for (const PathElement& e : path) {
    // Each move ends the contour before it, and the last end is added after the loop. Contours of
    // 3 and 4 points give ends 2 and 6.
    if (e.kind == PathVerb::MoveTo && !ft_points.empty())
      ends.push_back(static_cast<short>(ft_points.size() - 1));
    const size_t count = point_count(e.kind);
    for (size_t i = 0; i < count; ++i) {
      const float x = static_cast<float>(e.points[i].x), y = static_cast<float>(e.points[i].y);
      // FreeType fills in 1/64 pixel, measured here from the box's lower left corner: x = 3.25
      // with left = 3 becomes 16.
      ft_points.push_back({static_cast<FT_Pos>(std::lround((x - left) * 64.0)),
                           static_cast<FT_Pos>(std::lround((y - bottom) * 64.0))});
      const char control = e.kind == PathVerb::CubicTo ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_CONIC;
      // A verb's last point is on the curve and those before it are its controls.
      tags.push_back(i + 1 == count ? FT_CURVE_TAG_ON : control);
    }
  }
  ends.push_back(static_cast<short>(ft_points.size() - 1));
  FT_Outline outline{};
  outline.n_points = static_cast<short>(ft_points.size());
  outline.n_contours = static_cast<short>(ends.size());
  outline.points = ft_points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  FT_Library lib = freetype::thread_library();
  if (lib == nullptr) return std::nullopt;
  std::optional<GlyphMask> mask = freetype::fill_outline(lib, outline);
  if (!mask) return std::nullopt;
  // The outline was filled relative to the box corner, so the corner is added back.
  mask->left += static_cast<int32_t>(left);
  mask->top += static_cast<int32_t>(bottom);
  return mask;
}

// Into `out`; contours turned counter-clockwise first, through `turned`.
void darken_path_into(std::span<const PathElement> path, float b, std::vector<PathElement>& out,
                      std::vector<PathElement>& turned, std::vector<MaskPoint>& starts) {
  // The offsets assume a positive area. All contours are reversed together, so holes still run
  // against their outer contour.
  if (path_area(path) < 0) {
    reverse_contours(path, turned, starts);
    path = turned;
  }
  DarkenPathBuilder builder(b, out);
  for (const PathElement& e : path)
    builder.add(e);
  builder.finish();
}

void flatten_path_into(std::span<const PathElement> path, std::vector<PathElement>& out) {
  out.clear();
  MaskPoint current;
  // Taken by value, because the points are rounded before use and the input must stay as it is.
  for (PathElement e : path) {
    for (MaskPoint& p : e.points)
      p = to_f32(p);
    const auto& pt = e.points;
    switch (e.kind) {
      case PathVerb::QuadTo:
        flatten_quad(current, pt[0], pt[1], 0, out);
        break;
      case PathVerb::CubicTo:
        flatten_cubic({current, pt[0], pt[1], pt[2]}, 0, out);
        break;
      default:
        out.push_back(e);
        break;
    }
    // A close has no end point to read, and the next contour's move sets the current point again.
    if (e.kind != PathVerb::Close) current = pt[point_count(e.kind) - 1];
  }
}

void translate_points(std::vector<PathElement>& path, double dx, double dy) {
  map_points(path, [&](MaskPoint p) { return MaskPoint{p.x + dx, p.y + dy}; });
}

// The path the mask is filled from, in pixels with y up, in one of the
// scratch's stages; empty for a glyph without outline. `hint` maps every y
// after darkening.
std::span<const PathElement> glyph_mask_path(const GlyphRasterConfig& config,
                                             const GlyphRasterRequest& r,
                                             const std::optional<HintTransform>& hint,
                                             MaskScratch& scratch) {
  if (!scaled_glyph_outline(r, scratch.outline)) return {};
  std::vector<PathElement>* path = &scratch.outline;
  if (r.oblique != 0) {
    // Degrees to radians, then the shift in x per unit of height. At 45 degrees (0, 10) moves to
    // (10, 10), while points on the baseline stay.
    const double slant = std::tan(r.oblique * 0.017453292519943295);
    map_points(*path, [&](MaskPoint p) { return MaskPoint{p.x + p.y * slant, p.y}; });
  }
  translate_points(*path, r.x_offset, 0);
  if (config.darkening) {
    darken_path_into(*path, static_cast<float>(r.darkening), scratch.darkened, scratch.turned,
                     scratch.starts);
    // Later steps now change the darkened copy in place.
    path = &scratch.darkened;
  }
  // Runs before flattening, so the flatness test sees the final heights.
  if (hint) map_points(*path, [&](MaskPoint p) { return MaskPoint{p.x, hint->apply(p.y)}; });
  if (config.flatten_curves) {
    flatten_path_into(*path, scratch.flat);
    path = &scratch.flat;
  }
  // Comes last so that the hint works on heights from the baseline. With y up, a positive offset
  // lowers the glyph.
  if (r.y_offset != 0) translate_points(*path, 0, -r.y_offset);
  return *path;
}

}  // namespace

std::vector<PathElement> darken_path(std::vector<PathElement> path, float b) {
  // Uses buffers of its own, so the result does not depend on the per-thread scratch.
  std::vector<PathElement> out, turned;
  std::vector<MaskPoint> starts;
  darken_path_into(path, b, out, turned, starts);
  return out;
}

std::vector<PathElement> flatten_path(std::span<const PathElement> path) {
  std::vector<PathElement> out;
  flatten_path_into(path, out);
  return out;
}

std::optional<HintTransform> vertical_alignment_map_for(
    const GlyphRasterConfig& config, VerticalMetricsCache& metrics, const FaceKey& face_key,
    std::span<const uint8_t> font, uint32_t face_index,
    const std::optional<textlayout::HintReference>& reference, float size, double darkening) {
  if (!config.vertical_alignment || !size_takes_vertical_hint(size)) return std::nullopt;
  // The font is measured inside the callback, which the cache runs when it needs the metrics.
  const std::optional<FaceVerticalMetrics>& face = metrics.find_or_measure(
      face_key, [&] { return face_vertical_metrics(font, face_index, reference); });
  if (!face) return std::nullopt;
  // With darkening off the path is not emboldened, so the fit is given 0 whatever the request
  // says.
  return fit_vertical_hint(*face, size, config.darkening ? darkening : 0.0);
}

std::optional<GlyphMask> outline_glyph_mask(const GlyphRasterConfig& config,
                                            VerticalMetricsCache& metrics,
                                            const GlyphRasterRequest& request) {
  // Written as a negation so that a NaN size is caught as well as zero and negative ones.
  if (!(request.size > 0) || !std::isfinite(request.size)) return GlyphMask{};
  // An oblique glyph is never aligned.
  const std::optional<HintTransform> hint =
      request.oblique != 0
          ? std::nullopt
          : vertical_alignment_map_for(config, metrics, request.face_key, request.font,
                                       request.face_index, request.hint_reference, request.size,
                                       request.darkening);
  // Keeps its capacity between glyphs. The path below points into it, so it must not be used for
  // another glyph before the fill ends.
  thread_local MaskScratch scratch;
  const std::span<const PathElement> path = glyph_mask_path(config, request, hint, scratch);
  // A face that does not open and a glyph without an outline both end here as an empty mask.
  if (path.empty()) return GlyphMask{};
  return fill_path(path, scratch);
}

}  // namespace tarn
