/*
 * Turns SVG path text into absolute segments, and writes points back out as path text.
 * parse_path_data moves a Reader over the text and picks a command, or repeats the previous one
 * when a number follows directly; run_command then reads one set of arguments and appends its
 * segments. PathState carries the pen position, the subpath start and the last control point from
 * one command to the next, which relative and smooth commands depend on. Elliptical arcs go
 * through append_svg_arc, which emits conics. Segments appended before an error stay in the
 * vector.
 */
#include "tarn-text/icon/svg_path.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace tarn::icon {
namespace {

bool is_path_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The cursor shared by the parsing functions. parse_path_number and read_flag move `pos` only when
// they succeed, and peek() gives '\0' at the end so that callers can compare without a bounds
// check.
struct Reader {
  std::string_view text;
  size_t pos = 0;

  bool at_end() const { return pos >= text.size(); }
  char peek() const { return at_end() ? '\0' : text[pos]; }

  void skip_space() {
    while (!at_end() && is_path_space(text[pos]))
      ++pos;
  }
  // White space, then at most one comma followed by white space.
  void skip_separators() {
    // A second comma is left unread, so "1,,2" fails at the next number.
    skip_space();
    if (peek() == ',') {
      ++pos;
      skip_space();
    }
  }
};

// Digit-by-digit number reading in single precision, in the order the icon
// format fixes so that results do not depend on a library's strtof.
std::optional<float> parse_path_number(Reader& r) {
  // Scans with a local position; the reader is advanced only once the number is known to be good.
  size_t p = r.pos;
  const std::string_view t = r.text;
  float sign = 1.0f;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
    if (t[p] == '-') sign = -1.0f;
    ++p;
  }
  size_t int_begin = p;
  while (p < t.size() && is_digit(t[p]))
    ++p;
  size_t int_end = p;
  size_t frac_begin = p, frac_end = p;
  // Digits may be missing on one side of the point but not both: "1." and ".5" are numbers, "." is
  // not. A second point ends the number, so "1.5.5" reads as 1.5 and then .5.
  if (p < t.size() && t[p] == '.') {
    ++p;
    frac_begin = p;
    while (p < t.size() && is_digit(t[p]))
      ++p;
    frac_end = p;
  }
  if (int_end == int_begin && frac_end == frac_begin) return std::nullopt;

  float value = 0.0f;
  float place = 1.0f;
  // Sums from the last digit up: 120 is 0 * 1 + 2 * 10 + 1 * 100. A run of digits too long for a
  // float ends as infinity or NaN and is refused below.
  for (size_t i = int_end; i > int_begin; --i) {
    value += static_cast<float>(t[i - 1] - '0') * place;
    place *= 10.0f;
  }
  float frac = 0.0f;
  float scale = 0.1f;
  for (size_t i = frac_begin; i < frac_end; ++i) {
    frac += static_cast<float>(t[i] - '0') * scale;
    scale *= 0.1f;
  }
  value = sign * (value + frac);

  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    // The exponent is taken only if a digit follows. Otherwise the number ends before the 'e',
    // which is left in the text for the caller.
    size_t q = p + 1;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
    size_t exp_begin = q;
    while (q < t.size() && is_digit(t[q]))
      ++q;
    if (q > exp_begin) {
      int32_t exponent = 0;
      const char* first = t.data() + p + 1;
      // from_chars accepts a leading minus but not a plus.
      if (*first == '+') ++first;
      auto [ptr, ec] = std::from_chars(first, t.data() + q, exponent);
      if (ec == std::errc{} && ptr == t.data() + q && exponent != 0) {
        value = static_cast<float>(static_cast<double>(value) * std::pow(10.0, exponent));
      }
      p = q;
    }
  }
  if (!std::isfinite(value)) return std::nullopt;
  r.pos = p;
  r.skip_separators();
  return value;
}

enum class CurveClass { Cubic, Quad, Other };

// lcx and lcy mean something only while `last` is Cubic or Quad; the commands that leave it at
// Other do not update them.
struct PathState {
  float cx = 0, cy = 0;    // current point
  float sx = 0, sy = 0;    // subpath start
  float lcx = 0, lcy = 0;  // last control point
  CurveClass last = CurveClass::Other;
};

// On failure the numbers already read stay consumed and `out` is partly filled, so callers give up
// on the command.
bool read_numbers(Reader& r, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    auto n = parse_path_number(r);
    if (!n) return false;
    out[i] = *n;
  }
  return true;
}

// A flag is exactly one character and needs no separator after it: in "01.5.5" the flags are 0 and
// 1 and the numbers .5 and .5.
std::optional<bool> read_flag(Reader& r) {
  char c = r.peek();
  if (c != '0' && c != '1') return std::nullopt;
  ++r.pos;
  r.skip_separators();
  return c == '1';
}

// Reads one set of arguments of `cmd` and appends its segments.
bool run_command(char cmd, Reader& r, PathState& s, std::vector<PathSegment>& out) {
  const bool rel = cmd >= 'a' && cmd <= 'z';
  const char up = rel ? static_cast<char>(cmd - 'a' + 'A') : cmd;
  // Taken before the pen moves, so that every point of a relative command is measured from the
  // same origin.
  const float ox = rel ? s.cx : 0.0f, oy = rel ? s.cy : 0.0f;
  float a[7];
  CurveClass cls = CurveClass::Other;
  switch (up) {
    case 'M':
      if (!read_numbers(r, a, 2)) return false;
      // The start is stored as well, since Z brings the pen back to it.
      s.cx = s.sx = a[0] + ox;
      s.cy = s.sy = a[1] + oy;
      out.push_back(PathSegment::move_to(s.cx, s.cy));
      break;
    case 'L':
      if (!read_numbers(r, a, 2)) return false;
      s.cx = a[0] + ox;
      s.cy = a[1] + oy;
      out.push_back(PathSegment::line_to(s.cx, s.cy));
      break;
    case 'H':
      if (!read_numbers(r, a, 1)) return false;
      s.cx = a[0] + ox;
      out.push_back(PathSegment::line_to(s.cx, s.cy));
      break;
    case 'V':
      if (!read_numbers(r, a, 1)) return false;
      s.cy = a[0] + oy;
      out.push_back(PathSegment::line_to(s.cx, s.cy));
      break;
    case 'C':
      if (!read_numbers(r, a, 6)) return false;
      out.push_back(
          PathSegment::cubic_to(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy, a[4] + ox, a[5] + oy));
      s.lcx = a[2] + ox;
      s.lcy = a[3] + oy;
      s.cx = a[4] + ox;
      s.cy = a[5] + oy;
      cls = CurveClass::Cubic;
      break;
    case 'S': {
      if (!read_numbers(r, a, 4)) return false;
      float x1 = s.cx, y1 = s.cy;
      // After a cubic, the first control point mirrors the previous one through the pen: a control
      // at 8 with the pen at 10 gives 12. After anything else it is the pen position itself.
      if (s.last == CurveClass::Cubic) {
        x1 = 2.0f * s.cx - s.lcx;
        y1 = 2.0f * s.cy - s.lcy;
      }
      out.push_back(PathSegment::cubic_to(x1, y1, a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy));
      s.lcx = a[0] + ox;
      s.lcy = a[1] + oy;
      s.cx = a[2] + ox;
      s.cy = a[3] + oy;
      cls = CurveClass::Cubic;
      break;
    }
    case 'Q':
      if (!read_numbers(r, a, 4)) return false;
      out.push_back(PathSegment::quad_to(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy));
      s.lcx = a[0] + ox;
      s.lcy = a[1] + oy;
      s.cx = a[2] + ox;
      s.cy = a[3] + oy;
      cls = CurveClass::Quad;
      break;
    case 'T': {
      if (!read_numbers(r, a, 2)) return false;
      float x1 = s.cx, y1 = s.cy;
      if (s.last == CurveClass::Quad) {
        x1 = 2.0f * s.cx - s.lcx;
        y1 = 2.0f * s.cy - s.lcy;
      }
      out.push_back(PathSegment::quad_to(x1, y1, a[0] + ox, a[1] + oy));
      // Stores the mirrored control point, so a chain of T commands keeps reflecting from one to
      // the next.
      s.lcx = x1;
      s.lcy = y1;
      s.cx = a[0] + ox;
      s.cy = a[1] + oy;
      cls = CurveClass::Quad;
      break;
    }
    case 'A': {
      if (!read_numbers(r, a, 3)) return false;
      auto large = read_flag(r);
      if (!large) return false;
      auto sweep = read_flag(r);
      if (!sweep) return false;
      if (!read_numbers(r, a + 3, 2)) return false;
      const float x = a[3] + ox, y = a[4] + oy;
      // A zero radius draws a straight line, and an arc that ends where it starts draws nothing.
      // The second test also keeps append_svg_arc from dividing by a zero chord length.
      if (a[0] == 0.0f || a[1] == 0.0f) {
        out.push_back(PathSegment::line_to(x, y));
      } else if (x != s.cx || y != s.cy) {
        append_svg_arc(out, s.cx, s.cy, a[0], a[1], a[2], *large, *sweep, x, y);
      }
      s.cx = x;
      s.cy = y;
      break;
    }
    case 'Z':
      out.push_back(PathSegment::close());
      s.cx = s.sx;
      s.cy = s.sy;
      break;
    default:
      return false;
  }
  // Reached only on success. Commands other than C, S, Q and T store Other here, so an S or T
  // after them does not reflect.
  s.last = cls;
  return true;
}

bool is_command_letter(char c) {
  switch (c) {
    case 'M':
    case 'L':
    case 'H':
    case 'V':
    case 'C':
    case 'S':
    case 'Q':
    case 'T':
    case 'A':
    case 'Z':
    case 'm':
    case 'l':
    case 'h':
    case 'v':
    case 'c':
    case 's':
    case 'q':
    case 't':
    case 'a':
    case 'z':
      return true;
    default:
      return false;
  }
}

// kPi is rounded, so the sine of a half turn comes out near 1e-7 instead of 0. Snapping gives
// quarter and half turns exact axis directions.
float sin_snap_to_zero(float radians) {
  float v = std::sin(radians);
  return std::fabs(v) <= 1.0f / 4096.0f ? 0.0f : v;
}
float cos_snap_to_zero(float radians) {
  float v = std::cos(radians);
  return std::fabs(v) <= 1.0f / 4096.0f ? 0.0f : v;
}

}  // namespace

bool parse_path_data(std::string_view text, std::vector<PathSegment>& segments) {
  Reader r{text};
  r.skip_space();
  const size_t first = segments.size();
  PathState state;
  char previous = '\0';
  while (!r.at_end()) {
    char c = r.peek();
    char cmd;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Compares with the size on entry, as the vector may already hold segments: the first
      // command of this text has to be a move.
      if (segments.size() == first && c != 'M' && c != 'm') return false;
      if (!is_command_letter(c)) return false;
      cmd = c;
      ++r.pos;
      r.skip_space();
      // Z takes no arguments, so it skips the shared path below, and a number straight after it is
      // an error.
      if (cmd == 'Z' || cmd == 'z') {
        run_command(cmd, r, state, segments);
        previous = cmd;
        r.skip_separators();
        continue;
      }
    } else if (is_digit(c) || c == '+' || c == '-' || c == '.') {
      if (previous == '\0' || previous == 'Z' || previous == 'z') return false;
      // Further pairs after a move are lines: "M0 0 10 10" moves and then draws to (10, 10).
      // `previous` then becomes the line command, so later pairs continue as lines.
      cmd = previous == 'M' ? 'L' : previous == 'm' ? 'l' : previous;
    } else {
      return false;
    }
    if (!run_command(cmd, r, state, segments)) return false;
    previous = cmd;
    r.skip_separators();
  }
  return true;
}

std::vector<PathSegment> parse_icon_path_attr(std::string_view text) {
  std::vector<PathSegment> segments;
  parse_path_data(text, segments);
  return segments;
}

std::string shortest_float_text(float value) {
  // Enough for any finite float in fixed form: the largest has 39 digits, and the smallest need
  // about 50 characters.
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc{}) return "0";
  return std::string(buf, ptr);
}

std::string points_to_path_data(std::span<const Point> points, bool continuing) {
  std::string out;
  for (size_t i = 0; i < points.size(); ++i) {
    // The command letter also separates the pairs, giving "M1 2L3 4".
    out += i == 0 && !continuing ? 'M' : 'L';
    out += shortest_float_text(points[i].x);
    out += ' ';
    out += shortest_float_text(points[i].y);
  }
  return out;
}

void append_svg_arc(std::vector<PathSegment>& segments, float x0, float y0, float rx, float ry,
                    float rotation_deg, bool large_arc, bool sweep, float x, float y) {
  constexpr float kPi = 3.14159265f;
  // Radii count by size only; a negative one is read as positive.
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const float angle = rotation_deg * (kPi / 180.0f);
  const float sin_a = sin_snap_to_zero(angle), cos_a = cos_snap_to_zero(angle);

  // Midpoint distance in the ellipse's own axes.
  const float mx = (x0 - x) * 0.5f, my = (y0 - y) * 0.5f;
  const float tx = cos_a * mx + sin_a * my;
  const float ty = -sin_a * mx + cos_a * my;
  // Above 1 the ellipse is too small to reach both ends, so both radii grow by the square root.
  // With radii of 5 and ends 20 apart it is 100 / 25 = 4, and the radii become 10.
  const float radii_scale = (tx * tx) / (rx * rx) + (ty * ty) / (ry * ry);
  if (radii_scale > 1.0f) {
    const float k = std::sqrt(radii_scale);
    rx *= k;
    ry *= k;
  }

  // Unit-circle space: rotate by -angle, then scale by 1/r.
  auto to_unit = [&](float px, float py, float& ux, float& uy) {
    const float rxp = cos_a * px + sin_a * py;
    const float ryp = -sin_a * px + cos_a * py;
    ux = rxp / rx;
    uy = ryp / ry;
  };
  float u0x, u0y, u1x, u1y;
  to_unit(x0, y0, u0x, u0y);
  to_unit(x, y, u1x, u1y);
  float dx = u1x - u0x, dy = u1y - u0y;
  const float d = dx * dx + dy * dy;
  // d is the squared chord length on the unit circle, and the centre lies this many chord lengths
  // from its midpoint. When the chord is a diameter d is 4 and the result should be 0; the max
  // absorbs rounding that would make it negative.
  float scale_factor = std::sqrt(std::max(1.0f / d - 0.25f, 0.0f));
  // Two unit circles pass through both ends. Equal flags select the centre on the other side of
  // the chord.
  if (sweep == large_arc) scale_factor = -scale_factor;
  dx *= scale_factor;
  dy *= scale_factor;
  const float cx = (u0x + u1x) * 0.5f - dy;
  const float cy = (u0y + u1y) * 0.5f + dx;
  u0x -= cx;
  u0y -= cy;
  u1x -= cx;
  u1y -= cy;
  const float theta1 = std::atan2(u0y, u0x);
  const float theta2 = std::atan2(u1y, u1x);
  float sweep_angle = theta2 - theta1;
  // The difference of two atan2 results can have the wrong direction; a full turn brings its sign
  // into line with `sweep`.
  if (sweep_angle < 0 && sweep) {
    sweep_angle += kPi * 2.0f;
  } else if (sweep_angle > 0 && !sweep) {
    sweep_angle -= kPi * 2.0f;
  }
  // Coordinates past the float range leave no centre to turn about (the
  // angle is not a number): the arc is drawn as its chord, as a zero radius
  // would be.
  if (!std::isfinite(sweep_angle) || std::fabs(sweep_angle) < kPi / (1000.0f * 1000.0f)) {
    segments.push_back(PathSegment::line_to(x, y));
    return;
  }
  // One conic per started 120 degrees: 270 degrees gives three pieces of 90. The early return
  // above keeps the count from being zero.
  const int count = static_cast<int>(std::ceil(std::fabs(sweep_angle / (2.0f * kPi / 3.0f))));
  const float step = sweep_angle / static_cast<float>(count);
  const float t = std::tan(0.5f * step);
  if (!std::isfinite(t)) return;
  // The conic weight is the cosine of half the step, by the half-angle identity. For 90 degrees t
  // is 1 and w about 0.7071.
  const float w = std::sqrt(0.5f + std::cos(step) * 0.5f);
  auto is_whole = [](float v) { return v == std::floor(v); };
  const bool expect_integers = std::fabs(kPi / 2.0f - std::fabs(step)) <= 1.0f / 4096.0f &&
                               is_whole(rx) && is_whole(ry) && is_whole(x) && is_whole(y);
  // Back to user space: scale by r, then rotate by angle.
  auto from_unit = [&](float ux, float uy, float& px, float& py) {
    const float sx = ux * rx, sy = uy * ry;
    px = cos_a * sx - sin_a * sy;
    py = sin_a * sx + cos_a * sy;
  };
  float start = theta1;
  for (int i = 0; i < count; ++i) {
    const float end = start + step;
    const float se = sin_snap_to_zero(end), ce = cos_snap_to_zero(end);
    const float ex = ce + cx, ey = se + cy;
    // The control point is where the end tangents meet: from the piece's end, go back along the
    // tangent by t.
    const float kx = ex + t * se, ky = ey - t * ce;
    float p[4];
    from_unit(kx, ky, p[0], p[1]);
    from_unit(ex, ey, p[2], p[3]);
    if (expect_integers) {
      for (float& v : p)
        v = std::round(v);
    }
    segments.push_back(PathSegment::conic_to(w, p[0], p[1], p[2], p[3]));
    start = end;
  }
  // Puts the exact end point in place of the computed one, so rounding leaves no gap before the
  // next segment. v[0] holds the weight, which puts the end at 3 and 4.
  segments.back().v[3] = x;
  segments.back().v[4] = y;
}

}  // namespace tarn::icon
