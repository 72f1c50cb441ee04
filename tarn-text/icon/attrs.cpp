/*
 * Finds attribute values by searching the raw text of a start tag and turns them into numbers,
 * matrices, stroke settings and shapes. tag_attribute does the search, inherited_attribute adds
 * the fall-back to enclosing groups, and the shape and stroke readers build on these two and on
 * the number parsers. shape_geometry joins the steps: path data text first, then its parsed
 * segments, which give way to a closed-form primitive when one fits. Returned views point into the
 * text passed in, so that text must outlive them.
 */
#include "tarn-text/icon/attrs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {
namespace {

// Length of the Unicode white-space character starting at s[i], 0 if none.
size_t space_at(std::string_view s, size_t i) {
  // Reading past the end gives 0, so a multi-byte space cut off by the end of the text matches
  // nothing.
  const auto b = [&](size_t k) {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  const unsigned c0 = b(0);
  if ((c0 >= 9 && c0 <= 13) || c0 == 32) return 1;
  if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c0 == 0xE2 && b(1) == 0x80 &&
      ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
    return 3;
  }
  if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Length of the Unicode white-space character ending just before s[end].
size_t space_before(std::string_view s, size_t end) {
  for (size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_at(s, end - len) == len) return len;
  }
  return 0;
}

// Properties that pass from a group to its children in inherited_attribute; a name not listed,
// such as transform or opacity, is read from the element's own tag only.
constexpr std::string_view kInheritable[] = {
    "fill",           "stroke",          "stroke-width",
    "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
    "stroke-opacity", "fill-rule",       "fill-opacity"};

std::string fmt_num(float v) {
  return shortest_float_text(v);
}

// Appends a path command and its numbers, space-separated, to path data
// built in one string (no chain of temporary strings).
void put_command(std::string& d, char command, std::initializer_list<float> numbers) {
  d += command;
  bool first = true;
  for (const float v : numbers) {
    if (!first) d += ' ';
    d += fmt_num(v);
    first = false;
  }
}

// A missing attribute and an unreadable one ("50%") both give the fallback. The text "nan" is
// readable, so the result can be NaN, which the rect code tests for.
float px_or(std::string_view tag, std::string_view name, float fallback) {
  auto a = tag_attribute(tag, name);
  if (!a) return fallback;
  return parse_px_number(*a).value_or(fallback);
}

}  // namespace

std::string_view trim_unicode(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    const size_t n = space_at(s, start);
    if (n == 0) break;
    start += n;
  }
  size_t end = s.size();
  while (end > start) {
    const size_t n = space_before(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(start, end - start);
}

std::optional<float> parse_float_text(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  bool negative = false;
  // from_chars takes a leading minus but no plus, so the sign is read here and applied at the end;
  // a second sign, as in "+-5", is then refused.
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
  auto lower_eq = [](std::string_view a, std::string_view word) {
    if (a.size() != word.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char c = a[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (lower_eq(body, "inf") || lower_eq(body, "infinity")) return negative ? -INFINITY : INFINITY;
  if (lower_eq(body, "nan")) return NAN;
  for (char c : body) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return std::nullopt;
    }
  }
  float value = 0;
  auto [ptr, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The whole text must be used up: "1.5.2" and "1e" stop early and are refused.
  if (ptr != body.data() + body.size()) return std::nullopt;
  // from_chars leaves value untouched when the number is out of range. strtof gives the limit
  // instead, so "1e99" reads as infinity and "1e-99" as 0; it needs a terminated string, hence the
  // copy.
  if (ec == std::errc::result_out_of_range) {
    const std::string copy(body);
    value = std::strtof(copy.c_str(), nullptr);
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name) {
  if (name.empty()) return std::nullopt;
  size_t from = 0;
  while (true) {
    const size_t hit = tag.find(name, from);
    if (hit == std::string_view::npos) return std::nullopt;
    // Goes on one character after the hit, because a rejected hit may be part of a longer name: in
    // stroke-width="2" width="5" the first width follows a hyphen and is passed over.
    from = hit + 1;
    if (hit == 0 || space_before(tag, hit) == 0) continue;
    const size_t after = hit + name.size();
    // Only a value in double quotes directly after the equals sign is recognised; another form is
    // passed over and the search goes on.
    if (after + 1 >= tag.size() || tag[after] != '=' || tag[after + 1] != '"') continue;
    const size_t close = tag.find('"', after + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return tag.substr(after + 2, close - after - 2);
  }
}

std::optional<std::string_view> inherited_attribute(std::string_view tag,
                                                    std::span<const GroupFrame> groups,
                                                    std::string_view name) {
  if (auto own = tag_attribute(tag, name)) return own;
  bool inheritable = false;
  for (std::string_view n : kInheritable)
    inheritable |= n == name;
  if (!inheritable) return std::nullopt;
  // Walks from the last stack entry outward, so the nearest group wins. Presence decides, not
  // readability: an unreadable value on an inner group still hides a good one further out.
  for (size_t i = groups.size(); i > 0; --i) {
    if (!groups[i - 1].tag_text) continue;
    if (auto v = tag_attribute(*groups[i - 1].tag_text, name)) return v;
  }
  return std::nullopt;
}

std::optional<float> parse_px_number(std::string_view text) {
  while (text.size() >= 2 && text.substr(text.size() - 2) == "px")
    text.remove_suffix(2);
  return parse_float_text(text);
}

std::optional<float> parse_opacity(std::string_view text) {
  std::string_view t = trim_unicode(text);
  std::optional<float> v;
  if (!t.empty() && t.back() == '%') {
    // The inner trim lets "50 %" read as 0.5.
    v = parse_float_text(trim_unicode(t.substr(0, t.size() - 1)));
    if (v) *v /= 100;
  } else {
    v = parse_float_text(t);
  }
  // Tested before the clamp, which would otherwise turn "inf" into 1 and "nan" into 0.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::fmin(std::fmax(*v, 0.0f), 1.0f);
}

float read_opacity(std::optional<std::string_view> text) {
  if (!text) return 1;
  return parse_opacity(*text).value_or(1.0f);
}

std::vector<float> parse_number_list(std::string_view text) {
  std::vector<float> out;
  std::string token;
  auto end_token = [&] {
    if (token.empty()) return;
    // An unreadable token is dropped, so later numbers move up one place: "1 x 2" gives {1, 2}.
    if (auto v = parse_float_text(token)) out.push_back(*v);
    token.clear();
  };
  char prev = ' ';
  for (size_t i = 0; i < text.size();) {
    const size_t space = space_at(text, i);
    if (space > 0 || text[i] == ',') {
      end_token();
      prev = ' ';
      i += space > 0 ? space : 1;
      continue;
    }
    const char c = text[i];
    // A sign starts a new number unless it belongs to an exponent: "1-2" gives 1 and -2, while
    // "1e-2" stays one token.
    if ((c == '+' || c == '-') && prev != 'e' && prev != 'E') end_token();
    token += c;
    prev = c;
    ++i;
  }
  end_token();
  return out;
}

Matrix transform_list_matrix(std::string_view text) {
  Matrix result;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t close = text.find(')', pos);
    const std::string_view piece =
        text.substr(pos, close == std::string_view::npos ? std::string_view::npos : close - pos);
    // size + 1 ends the loop after a last piece without a closing parenthesis; that piece is still
    // read, so "translate(3" moves by 3.
    pos = close == std::string_view::npos ? text.size() + 1 : close + 1;
    const size_t open = piece.find('(');
    if (open == std::string_view::npos) continue;
    std::string_view fname = trim_unicode(piece.substr(0, open));
    while (!fname.empty() && fname.front() == ',')
      fname.remove_prefix(1);
    fname = trim_unicode(fname);
    const std::vector<float> a = parse_number_list(piece.substr(open + 1));
    Matrix f;
    if (fname == "matrix") {
      if (a.size() != 6) continue;
      f = {a[0], a[1], a[2], a[3], a[4], a[5]};
    } else if (fname == "translate") {
      if (!a.empty()) f = {1, 0, 0, 1, a[0], a.size() > 1 ? a[1] : 0.0f};
    } else if (fname == "scale") {
      if (a.empty()) {
        f = {0, 0, 0, 0, 0, 0};
      } else {
        f = {a[0], 0, 0, a.size() > 1 ? a[1] : a[0], 0, 0};
      }
    } else if (fname == "rotate") {
      if (!a.empty()) {
        const double rad = static_cast<double>(a[0]) * 0.017453292519943295;
        const double cs = std::cos(rad), sn = std::sin(rad);
        // Rotation about (cx, cy), computed in double and narrowed at the end. The last two terms
        // hold the centre still: for rotate(90 10 0) they are 10 and -10, so (10, 0) maps to (0 +
        // 10, 10 - 10) = (10, 0).
        const double cx = a.size() > 1 ? a[1] : 0.0f, cy = a.size() > 2 ? a[2] : 0.0f;
        f = {static_cast<float>(cs),
             static_cast<float>(sn),
             static_cast<float>(-sn),
             static_cast<float>(cs),
             static_cast<float>(cx - cx * cs + cy * sn),
             static_cast<float>(cy - cx * sn - cy * cs)};
      }
    } else if (fname == "skewX") {
      const float t = std::tan((a.empty() ? 0.0f : a[0]) * 0.0174532924f);
      f = {1, 0, t, 1, 0, 0};
    } else if (fname == "skewY") {
      const float t = std::tan((a.empty() ? 0.0f : a[0]) * 0.0174532924f);
      f = {1, t, 0, 1, 0, 0};
    } else {
      continue;
    }
    // Functions multiply from the right in text order; matrix products do not commute, so the
    // order matters. A function skipped by continue leaves result unchanged.
    result = result * f;
  }
  return result;
}

std::optional<DrawShape> shape_primitive(std::string_view tag, std::string_view name) {
  auto readable = [&](std::string_view attr) -> std::optional<float> {
    auto a = tag_attribute(tag, attr);
    if (!a) return std::nullopt;
    return parse_px_number(*a);
  };
  if (name == "circle") {
    auto r = readable("r");
    if (r && *r > 0) return ShapeEllipse{px_or(tag, "cx", 0), px_or(tag, "cy", 0), *r, *r};
    return std::nullopt;
  }
  if (name == "ellipse") {
    auto rx = readable("rx"), ry = readable("ry");
    if (rx && ry && *rx > 0 && *ry > 0) {
      return ShapeEllipse{px_or(tag, "cx", 0), px_or(tag, "cy", 0), *rx, *ry};
    }
    return std::nullopt;
  }
  if (name == "rect") {
    const float x = px_or(tag, "x", 0), y = px_or(tag, "y", 0);
    const float w = px_or(tag, "width", 0), h = px_or(tag, "height", 0);
    const float rx = px_or(tag, "rx", 0);
    float rX = std::isnan(rx) ? w / 2 : std::fmin(w / 2, rx);
    // The radius is capped by half of both sides: a 10 by 4 rect with rx 8 goes to 5, then to 2. A
    // NaN rx stands for half the width.
    rX = std::isnan(rX) ? h / 2 : std::fmin(h / 2, rX);
    const bool has_ry = tag_attribute(tag, "ry").has_value();
    bool primitive = rX == 0 || !has_ry;
    if (!primitive) {
      const float ry = px_or(tag, "ry", 0);
      const float rY = std::isnan(ry) ? h / 2 : std::fmin(h / 2, ry);
      // With ry given the corners must be circular: after capping it must equal rX exactly, or
      // there is no primitive and shape_geometry keeps the path.
      primitive = rY == rX;
    }
    if (primitive) return ShapeRoundRect{std::fmax(rX, 0.0f), x, y, x + w, y + h};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> shape_path_data(std::string_view tag, std::string_view name) {
  if (name == "path") {
    auto d = tag_attribute(tag, "d");
    if (!d) return std::nullopt;
    return std::string(*d);
  }
  if (name == "line") {
    std::string d;
    put_command(d, 'M', {px_or(tag, "x1", 0), px_or(tag, "y1", 0)});
    put_command(d, 'L', {px_or(tag, "x2", 0), px_or(tag, "y2", 0)});
    return d;
  }
  if (name == "rect") {
    const float x = px_or(tag, "x", 0), y = px_or(tag, "y", 0);
    const float w = px_or(tag, "width", 0), h = px_or(tag, "height", 0);
    const float rx = px_or(tag, "rx", 0);
    float r = std::isnan(rx) ? w / 2 : std::fmin(w / 2, rx);
    r = std::isnan(r) ? h / 2 : std::fmin(h / 2, r);
    std::string d;
    if (!(r > 0)) {
      put_command(d, 'M', {x, y});
      put_command(d, 'h', {w});
      put_command(d, 'v', {h});
      put_command(d, 'h', {-w});
      d += 'Z';
      return d;
    }
    // Starts after the top-left corner and goes round with relative commands. With w 10, h 6 and r
    // 2 the straight sides are 6 and 2 long and the arcs add 2 in x and y, so the pen comes back
    // to (x + 2, y).
    put_command(d, 'M', {x + r, y});
    put_command(d, 'h', {w - 2 * r});
    put_command(d, 'a', {r, r, 0, 0, 1, r, r});
    put_command(d, 'v', {h - 2 * r});
    put_command(d, 'a', {r, r, 0, 0, 1, -r, r});
    put_command(d, 'h', {-(w - 2 * r)});
    put_command(d, 'a', {r, r, 0, 0, 1, -r, -r});
    put_command(d, 'v', {-(h - 2 * r)});
    put_command(d, 'a', {r, r, 0, 0, 1, r, -r});
    d += 'Z';
    return d;
  }
  if (name == "circle" || name == "ellipse") {
    const float cx = px_or(tag, "cx", 0), cy = px_or(tag, "cy", 0);
    float rx, ry;
    if (name == "circle") {
      rx = ry = px_or(tag, "r", 0);
    } else {
      rx = px_or(tag, "rx", 0);
      ry = px_or(tag, "ry", 0);
    }
    std::string d;
    // Two half arcs from the leftmost point, because an SVG arc that ends where it starts draws
    // nothing. With cx 5 and rx 3 the pen goes from 2 to 8 and back.
    put_command(d, 'M', {cx - rx, cy});
    put_command(d, 'a', {rx, ry, 0, 1, 0, 2 * rx, 0});
    put_command(d, 'a', {rx, ry, 0, 1, 0, -2 * rx, 0});
    d += 'Z';
    return d;
  }
  if (name == "polyline" || name == "polygon") {
    auto points = tag_attribute(tag, "points");
    if (!points) return std::nullopt;
    const std::vector<float> numbers = parse_number_list(*points);
    std::vector<Point> corners;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
      corners.push_back({numbers[i], numbers[i + 1]});
    std::string d = points_to_path_data(corners, false);
    if (name == "polygon") d += "Z";
    return d;
  }
  return std::nullopt;
}

LineCap line_cap_of(std::string_view keyword) {
  return keyword == "square"  ? LineCap::Square
         : keyword == "round" ? LineCap::Round
                              : LineCap::Butt;
}

LineJoin line_join_of(std::string_view keyword) {
  return keyword == "round"   ? LineJoin::Round
         : keyword == "bevel" ? LineJoin::Bevel
                              : LineJoin::Miter;
}

StrokeStyle stroke_style_of(std::string_view tag, std::span<const GroupFrame> groups) {
  StrokeStyle s;
  // Each property is looked up by itself, so the width may come from the tag and the cap from a
  // group. An absent width keeps the StrokeStyle default; an unreadable one gives 1.
  if (auto w = inherited_attribute(tag, groups, "stroke-width"))
    s.width = parse_px_number(*w).value_or(1.0f);
  auto cap = inherited_attribute(tag, groups, "stroke-linecap");
  s.cap = line_cap_of(cap.value_or(""));
  auto join = inherited_attribute(tag, groups, "stroke-linejoin");
  s.join = line_join_of(join.value_or(""));
  if (auto m = inherited_attribute(tag, groups, "stroke-miterlimit")) {
    s.miter_limit = parse_float_text(*m).value_or(4.0f);
  }
  return s;
}

std::optional<DrawShape> shape_geometry(std::string_view tag, std::string_view name) {
  std::optional<std::string> d = shape_path_data(tag, name);
  // Path data is required even where a primitive will be returned, so an element name unknown to
  // shape_path_data gives none. Data over 131072 bytes is refused before parsing.
  if (!d || d->size() > 131072) return std::nullopt;
  std::vector<PathSegment> segments = parse_icon_path_attr(*d);
  // A primitive replaces the segments. Where there is none, as for a circle of radius 0, the shape
  // stays a path.
  if (auto primitive = shape_primitive(tag, name)) return primitive;
  return ShapePath{std::move(segments)};
}

}  // namespace tarn::icon
