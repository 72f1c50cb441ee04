/*
 * Parses the text values of animated icons: plain numbers, number lists, clock values and
 * transform lists. Each parser trims its input first and returns nullopt for anything malformed or
 * not finite, so callers never get a partial result. The transform reader splits its arguments
 * with the list tokenizer and converts each token with parse_number.
 */
#include <cmath>

#include "tarn-text/icon/anim/clamp.h"
#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/attrs.h"

namespace tarn::icon {
namespace {

bool is_list_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

std::string_view trim_ascii_space(std::string_view s) {
  while (!s.empty() && is_list_space(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && is_list_space(s.back()))
    s.remove_suffix(1);
  return s;
}

std::optional<float> parse_number(std::string_view text) {
  auto v = parse_float_text(trim_unicode(text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Splits at spaces, commas and before a sign, so "10-5" yields "10" and "-5", while the sign in
// "1e-5" stays with its exponent. Runs of separators give no empty tokens. The results are views
// into text and must not outlive it.
std::vector<std::string_view> number_list_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_list_space(c) || c == ',') {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) {
      start = i;
    } else if ((c == '+' || c == '-') && text[i - 1] != 'e' && text[i - 1] != 'E') {
      out.push_back(text.substr(start, i - start));
      start = i;
    }
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::optional<float> parse_clock_value(std::string_view text) {
  std::string_view t = trim_unicode(text);
  if (t.empty()) return std::nullopt;
  float sign = 1;
  if (t.front() == '+' || t.front() == '-') {
    sign = t.front() == '-' ? -1.0f : 1.0f;
    t = trim_unicode(t.substr(1));
  }
  // Only one sign is accepted, so "+-5s" fails here instead of having its second sign read as part
  // of the number.
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) return std::nullopt;
  float value;
  if (t.find(':') != std::string_view::npos) {
    std::vector<float> parts;
    size_t pos = 0;
    while (true) {
      const size_t colon = t.find(':', pos);
      const std::string_view part =
          t.substr(pos, colon == std::string_view::npos ? t.npos : colon - pos);
      // An empty field, as in "1:" or ":30", makes the whole value invalid.
      if (trim_unicode(part).empty()) return std::nullopt;
      auto v = parse_number(part);
      if (!v) return std::nullopt;
      parts.push_back(*v);
      if (colon == std::string_view::npos) break;
      pos = colon + 1;
    }
    // Two fields are minutes and seconds, three are hours, minutes and seconds. Only the leading
    // field may reach 60 or more: "1:30" is 90, "90:00" is 5400 and "1:02:03" is 3723.
    if (parts.size() == 2) {
      if (parts[0] < 0 || parts[1] < 0 || parts[1] >= 60) return std::nullopt;
      value = parts[0] * 60 + parts[1];
    } else if (parts.size() == 3) {
      if (parts[0] < 0 || parts[1] < 0 || parts[1] >= 60 || parts[2] < 0 || parts[2] >= 60) {
        return std::nullopt;
      }
      value = parts[0] * 3600 + parts[1] * 60 + parts[2];
    } else {
      return std::nullopt;
    }
  } else {
    std::optional<float> v;
    // Must come before the test for "s", which "5ms" would also match, leaving "5m" as the number.
    // Text without a unit counts as seconds.
    if (t.ends_with("ms")) {
      v = parse_number(trim_unicode(t.substr(0, t.size() - 2)));
      if (v) *v /= 1000;
    } else if (t.size() > 2 && t.ends_with("min")) {
      v = parse_number(trim_unicode(t.substr(0, t.size() - 3)));
      if (v) *v *= 60;
    } else if (t.ends_with("h")) {
      v = parse_number(trim_unicode(t.substr(0, t.size() - 1)));
      if (v) *v *= 3600;
    } else if (t.ends_with("s")) {
      v = parse_number(t.substr(0, t.size() - 1));
    } else {
      v = parse_number(t);
    }
    // Scaling can overflow a finite number: "1e38h" becomes infinite when multiplied by 3600.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    value = *v;
  }
  const float result = sign * value;
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

// Multiplies at most eight functions in list order. One bad name, argument count or number rejects
// the whole list, while blank text returns the starting matrix. Commas between functions are
// optional and may repeat.
std::optional<Matrix> read_transform_list(std::string_view text) {
  std::string_view t = trim_unicode(text);
  Matrix product;
  int functions = 0;
  while (!t.empty()) {
    if (functions == 8) return std::nullopt;
    const size_t open = t.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = t.find(')', open);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view name = trim_unicode(t.substr(0, open));
    while (!name.empty() && name.front() == ',')
      name.remove_prefix(1);
    name = trim_unicode(name);
    std::vector<float> a;
    for (std::string_view token : number_list_tokens(t.substr(open + 1, close - open - 1))) {
      auto v = parse_number(token);
      // No function takes more than six numbers, so a seventh ends the parse.
      if (!v || a.size() == 6) return std::nullopt;
      a.push_back(*v);
    }
    Matrix f;
    const size_t n = a.size();
    if (name == "translate" && (n == 1 || n == 2)) {
      // Out-of-range arguments are clamped, not rejected. A missing second argument means 0 here,
      // but for scale it repeats the first.
      f = {1, 0, 0, 1, clampf(a[0], -4096, 4096), n == 2 ? clampf(a[1], -4096, 4096) : 0.0f};
    } else if (name == "scale" && (n == 1 || n == 2)) {
      const float sx = clampf(a[0], -64, 64);
      f = {sx, 0, 0, n == 2 ? clampf(a[1], -64, 64) : sx, 0, 0};
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double rad = static_cast<double>(clampf(a[0], -36000, 36000)) * 0.017453292519943295;
      const double cs = std::cos(rad), sn = std::sin(rad);
      const double cx = n == 3 ? clampf(a[1], -4096, 4096) : 0.0f;
      const double cy = n == 3 ? clampf(a[2], -4096, 4096) : 0.0f;
      // The last two terms keep the centre in place. For rotate(90, 10, 0) they are about 10 and
      // -10, so the point (10, 0) maps to itself.
      f = {static_cast<float>(cs),
           static_cast<float>(sn),
           static_cast<float>(-sn),
           static_cast<float>(cs),
           static_cast<float>(cx - cx * cs + cy * sn),
           static_cast<float>(cy - cx * sn - cy * cs)};
    } else if (name == "skewX" && n == 1) {
      // The limit of 85 degrees keeps the tangent near 11.4 at most, away from its pole at 90.
      f = {1, 0, std::tan(clampf(a[0], -85, 85) * 0.0174532924f), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
      f = {1, std::tan(clampf(a[0], -85, 85) * 0.0174532924f), 0, 1, 0, 0};
    } else if (name == "matrix" && n == 6) {
      f = {clampf(a[0], -64, 64), clampf(a[1], -64, 64),     clampf(a[2], -64, 64),
           clampf(a[3], -64, 64), clampf(a[4], -4096, 4096), clampf(a[5], -4096, 4096)};
    } else {
      return std::nullopt;
    }
    product = product * f;
    // Clamping each function does not bound their product, so it is tested after every step:
    // scale(64) scale(2) already multiplies to 128.
    if (!product.within(64, 4096)) return std::nullopt;
    ++functions;
    t = trim_unicode(t.substr(close + 1));
    while (!t.empty() && t.front() == ',')
      t.remove_prefix(1);
    t = trim_unicode(t);
  }
  return product;
}

}  // namespace tarn::icon
