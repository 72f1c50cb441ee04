/*
 * Turns a glyph's path into a record of banded quadratic pieces. ContourWalk gathers the mapped
 * points into closed contours, and build_from_contours orients them before cutting them, because a
 * piece's move code is read from its direction of travel. The monotone pieces and their connectors
 * are then shared out among bands, sorted in the longer ones and written as texels.
 * outline_coverage relies on the layout, the move bits and the sort limit.
 */
#include "tarn-text/outline/build.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tarn {
namespace {

using Point = PathPoint;

double cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}
double length(Point a) {
  return std::hypot(a.x, a.y);
}

using Contour = std::vector<QuadSegment>;

// Quadratics that follow the cubic: its pieces at n equal parameter steps,
// each with its control where the end tangents meet.
void append_cubic(Contour& contour, Point p0, Point p1, Point p2, Point p3) {
  // The error of the quadratics shrinks with the cube of the step count, hence the cube root, with
  // 0.1 as tolerance. For d = 100 the root is about 3.6, so 4 pieces; d = 0 is raised to 1.
  const double d = length(p1 * 3 - p2 * 3 + p3 - p0);
  const double estimate = std::ceil(std::cbrt(d * std::sqrt(3.0) / 36 / 0.1));
  const int n = std::isfinite(estimate) ? static_cast<int>(std::clamp(estimate, 1.0, 16.0)) : 16;
  auto at = [&](double t) {
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
  };
  auto tangent = [&](double t) {
    const double u = 1 - t;
    return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
  };
  for (int k = 0; k < n; ++k) {
    const double t0 = static_cast<double>(k) / n, t1 = static_cast<double>(k + 1) / n;
    const Point a = at(t0), b = at(t1);
    const Point da = tangent(t0), db = tangent(t1);
    const double c = cross(da, db);
    const Point mid = (a + b) * 0.5;
    Point control = mid;
    bool fallback = std::fabs(c) <= 1e-12;
    if (!fallback) {
      control = a + da * (cross(b - a, db) / c);
      // Negated so that a NaN control falls back too, like one further from the chord's middle
      // than twice the chord's length.
      fallback = !(length(control - mid) <= 2 * length(b - a));
    }
    // With this control the quadratic passes through the cubic's own point at the middle
    // parameter.
    if (fallback) control = at((t0 + t1) / 2) * 2 - mid;
    contour.push_back({a, control, b});
  }
}

// The contours of the mapped commands; lines become quadratics.
class ContourWalk {
 public:
  void move_to(Point p) {
    close_open();
    contours_.emplace_back();
    start_ = current_ = p;
    open_ = true;
  }
  void line_to(Point p) {
    if (!contours_.empty()) contours_.back().push_back({current_, (current_ + p) * 0.5, p});
    current_ = p;
  }
  void quad_to(Point c, Point p) {
    if (!contours_.empty()) contours_.back().push_back({current_, c, p});
    current_ = p;
  }
  void cubic_to(Point c1, Point c2, Point p) {
    if (!contours_.empty()) append_cubic(contours_.back(), current_, c1, c2, p);
    current_ = p;
  }
  void close() {
    close_open();
    current_ = start_;
  }
  std::vector<Contour> finish() {
    close_open();
    return std::move(contours_);
  }

 private:
  // Adds the straight segment back to start_, even if the path is already there. Clearing open_
  // keeps a Close followed by a MoveTo or finish from adding it twice.
  void close_open() {
    if (open_ && !contours_.empty() && !contours_.back().empty())
      contours_.back().push_back({current_, (current_ + start_) * 0.5, start_});
    open_ = false;
  }

  std::vector<Contour> contours_;
  Point start_, current_;
  bool open_ = false;
};

// Sums the exact signed area under the quadratics and reverses all contours together if it is
// negative. Judging each contour alone would turn holes the same way as the shapes around them.
void orient_counter_clockwise(std::vector<Contour>& contours) {
  double area = 0;
  for (const Contour& contour : contours) {
    for (const QuadSegment& s : contour)
      area +=
          (2 * cross(s.start, s.control) + 2 * cross(s.control, s.end) + cross(s.start, s.end)) / 6;
  }
  if (area >= 0) return;
  for (Contour& contour : contours)
    contour = reverse_contour(std::move(contour));
}

struct Piece {
  QuadSegment q;
  uint32_t code = 0;  // ordinary: move | move << 4
};

// The move of a piece's ends under dilation: x = sign of dy, y = 0 going
// right, 2 going left, 1 vertical; stored as (x + 1) | y << 2.
uint32_t move_of(const QuadSegment& q) {
  // Compared as floats because the texels store floats: doubles that round to the same value count
  // as no movement. A piece going up and left gets 2 | 2 << 2 = 10.
  const float dx = static_cast<float>(q.end.x) - static_cast<float>(q.start.x);
  const float dy = static_cast<float>(q.end.y) - static_cast<float>(q.start.y);
  const uint32_t mx = dy > 0 ? 2 : (dy < 0 ? 0 : 1);
  const uint32_t my = dx > 0 ? 0 : (dx < 0 ? 2 : 1);
  return mx | my << 2;
}

std::pair<QuadSegment, QuadSegment> split_quad(const QuadSegment& q, double t) {
  const Point a = lerp(q.start, q.control, t), b = lerp(q.control, q.end, t);
  const Point m = lerp(a, b, t);
  return {{q.start, a, m}, {m, b, q.end}};
}

// Where one coordinate's derivative is zero, strictly inside the curve. For 0, 2, 0 it is -2 / -4
// = 0.5; a coordinate that changes evenly has den = 0 and no turn.
std::optional<double> turning_parameter(double a, double b, double c) {
  const double den = a - 2 * b + c;
  if (den == 0) return std::nullopt;
  const double t = (a - b) / den;
  if (!(t > 0 && t < 1)) return std::nullopt;
  return t;
}

void split_monotone(const QuadSegment& q, std::vector<Piece>& out) {
  if (q.start == q.end) {
    out.push_back({q, 0x55});
    return;
  }
  std::vector<double> ts;
  if (auto t = turning_parameter(q.start.x, q.control.x, q.end.x)) ts.push_back(*t);
  if (auto t = turning_parameter(q.start.y, q.control.y, q.end.y)) ts.push_back(*t);
  std::sort(ts.begin(), ts.end());
  QuadSegment rest = q;
  double done = 0;
  for (const double t : ts) {
    // rest covers the parameters from done to 1, so t is rescaled to it: with turns at 0.25 and
    // 0.5, the second cut is at 0.25 / 0.75 = 1/3.
    auto [head, tail] = split_quad(rest, (t - done) / (1 - done));
    const uint32_t m = move_of(head);
    out.push_back({head, m | m << 4});
    rest = tail;
    done = t;
  }
  const uint32_t m = move_of(rest);
  out.push_back({rest, m | m << 4});
}

// The contour's pieces without horizontal ones, with a connector wherever
// the move changes from one piece to the next.
void emit_contour_pieces(const Contour& contour, std::vector<Piece>& out) {
  std::vector<Piece> pieces;
  for (const QuadSegment& s : contour)
    split_monotone(s, pieces);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const QuadSegment& q = piece.q;
    // A horizontal piece adds nothing to an integral over y, but its code still counts in the
    // comparison below, which keeps the moved outline joined.
    if (!(q.start.y == q.control.y && q.control.y == q.end.y)) out.push_back(piece);
    const Piece& next = pieces[(i + 1) % pieces.size()];
    if (piece.code != next.code) {
      // All three points coincide at rest; the start takes this piece's move and the end the next
      // one's, bridging the gap that dilation opens. From code 2 to code 10 this is 2 | 10 << 4 |
      // 0x100 = 0x1A2.
      const uint32_t code = (piece.code & 0xF) | (next.code & 0xF) << 4 | kPieceConnector;
      out.push_back({{q.end, q.end, q.end}, code});
    }
  }
}

uint32_t f32_bits(double v) {
  return std::bit_cast<uint32_t>(static_cast<float>(v));
}

double right_edge(const QuadSegment& q) {
  return std::max({q.start.x, q.control.x, q.end.x});
}

// IEEE total order of doubles as a signed integer key.
int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<int64_t>(v);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// Once a NaN is met it stays, so that the bounds test refuses it.
double nan_sticky_min(double m, double v) {
  return std::isnan(m) || std::isnan(v) ? NAN : std::min(m, v);
}
double nan_sticky_max(double m, double v) {
  return std::isnan(m) || std::isnan(v) ? NAN : std::max(m, v);
}

std::optional<OutlineRecord> build_from_contours(std::vector<Contour> contours) {
  if (std::all_of(contours.begin(), contours.end(), [](const Contour& c) { return c.empty(); }))
    return std::nullopt;
  orient_counter_clockwise(contours);
  std::vector<Piece> pieces;
  double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
  for (const Contour& contour : contours) {
    if (contour.empty()) continue;
    emit_contour_pieces(contour, pieces);
    for (const QuadSegment& s : contour) {
      for (const Point p : {s.start, s.control, s.end}) {
        xmin = nan_sticky_min(xmin, p.x);
        xmax = nan_sticky_max(xmax, p.x);
        ymin = nan_sticky_min(ymin, p.y);
        ymax = nan_sticky_max(ymax, p.y);
      }
    }
  }
  // Negated so that NaN bounds, which fail any comparison, are refused.
  if (!(xmax >= xmin) || !(ymax >= ymin)) return std::nullopt;

  const size_t count = pieces.size();
  // About ten pieces to a band, rounded up: 10 pieces give 1 band, 11 give 2, and 64 is the most.
  uint32_t bands = count <= 10 ? 1 : static_cast<uint32_t>(std::min<size_t>((count + 9) / 10, 64));
  double inv_h = 0;
  if (bands > 1 && ymin < ymax)
    inv_h = bands / (ymax - ymin);
  else
    bands = 1;
  auto band_of = [&](double y) -> uint32_t {
    if (inv_h == 0) return 0;
    const double b = std::floor((y - ymin) * inv_h);
    if (!(b > 0)) return 0;
    // The top edge is pulled back into the last band: with 4 bands over a height of 800, 800 *
    // 0.005 = 4 becomes 3.
    return static_cast<uint32_t>(std::min(b, static_cast<double>(bands - 1)));
  };
  // The bands point into pieces, which must not grow from here on.
  std::vector<std::vector<const Piece*>> by_band(bands);
  for (const Piece& piece : pieces) {
    const double low = std::min(piece.q.start.y, piece.q.end.y);
    const double high = std::max(piece.q.start.y, piece.q.end.y);
    const uint32_t last = (piece.code & kPieceConnector) != 0 ? band_of(low) : band_of(high);
    // An ordinary piece is listed in each band it spans, and the coverage cuts it at the band
    // edges. Connectors are not cut there, so a second listing would count one twice.
    for (uint32_t b = band_of(low); b <= last; ++b)
      by_band[b].push_back(&piece);
  }
  for (auto& band : by_band) {
    // This limit must match the one in outline_coverage, which relies on the descending order to
    // stop early in longer bands.
    if (band.size() <= 4) continue;
    std::stable_sort(band.begin(), band.end(), [](const Piece* a, const Piece* b) {
      return total_order_key(right_edge(a->q)) > total_order_key(right_edge(b->q));
    });
  }

  OutlineRecord record;
  record.bounds = {static_cast<float>(xmin), static_cast<float>(ymin), static_cast<float>(xmax),
                   static_cast<float>(ymax)};
  record.texels.push_back({{1, bands, f32_bits(ymin), f32_bits(inv_h)}});
  record.texels.resize(1 + bands);
  for (uint32_t b = 0; b < bands; ++b) {
    // The current size is where this band's pieces begin. With 2 bands and 3 pieces in the first,
    // band 0 starts at 3 and band 1 at 3 + 2 * 3 = 9.
    record.texels[1 + b] = {{static_cast<uint32_t>(record.texels.size()),
                             static_cast<uint32_t>(by_band[b].size()), 0, 0}};
    for (const Piece* piece : by_band[b]) {
      const QuadSegment& q = piece->q;
      record.texels.push_back({{f32_bits(q.start.x), f32_bits(q.start.y), f32_bits(q.control.x),
                                f32_bits(q.control.y)}});
      record.texels.push_back(
          {{f32_bits(q.end.x), f32_bits(q.end.y), piece->code, f32_bits(right_edge(q))}});
    }
  }
  return record;
}

struct PointMap {
  double factor;
  double shear;
  Point operator()(double x, double y) const { return {(x + shear * y) * factor, y * factor}; }
};

}  // namespace

std::optional<OutlineRecord> build_outline_record(outline::GlyphOutline glyph, double factor,
                                                  double shear) {
  return build_outline_record_from_path(scaled_outline_path(glyph, 1.0), factor, shear);
}

std::optional<OutlineRecord> build_outline_record_from_path(std::span<const PathElement> path,
                                                            double factor, double shear) {
  // Points are mapped before the walk, so the cubic tolerance is measured in font units whatever
  // the path's own units are.
  const PointMap map{factor, shear};
  ContourWalk walk;
  for (const PathElement& e : path) {
    const auto& p = e.points;
    switch (e.kind) {
      case PathVerb::MoveTo:
        walk.move_to(map(p[0].x, p[0].y));
        break;
      case PathVerb::LineTo:
        walk.line_to(map(p[0].x, p[0].y));
        break;
      case PathVerb::QuadTo:
        walk.quad_to(map(p[0].x, p[0].y), map(p[1].x, p[1].y));
        break;
      case PathVerb::CubicTo:
        walk.cubic_to(map(p[0].x, p[0].y), map(p[1].x, p[1].y), map(p[2].x, p[2].y));
        break;
      case PathVerb::Close:
        walk.close();
        break;
    }
  }
  return build_from_contours(walk.finish());
}

}  // namespace tarn
