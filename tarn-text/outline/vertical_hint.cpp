/*
 * Fits a vertical map that moves two reference heights of a face onto targets rounded to whole
 * pixels at small sizes. `face_vertical_metrics` gathers the heights from the font tables and the
 * given reference; `fit_vertical_hint` scales them, picks the targets and has `values_for` work
 * out the knots and the slopes between them. Both return nothing when the face or size does not
 * qualify.
 */
#include "tarn-text/outline/vertical_hint.h"

#include <bit>
#include <cmath>
#include <string>

#include "base/fx_hash.h"
#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

// A segment of no height gets slope 0 in place of an infinity or NaN.
double div_or_zero(double n, double d) {
  return d == 0 ? 0 : n / d;
}

// The PostScript name (name id 6) as text: UTF-16BE records (platforms 0
// and 3) keep their ASCII letters, Macintosh records are bytes.
std::string postscript_name(std::span<const uint8_t> name) {
  const std::optional<uint16_t> count = read_u16(name, 2);
  const std::optional<uint16_t> strings = read_u16(name, 4);
  if (!count || !strings) return {};
  for (uint16_t i = 0; i < *count; ++i) {
    const size_t record = 6 + size_t{12} * i;
    const std::optional<uint16_t> platform = read_u16(name, record);
    const std::optional<uint16_t> id = read_u16(name, record + 6);
    const std::optional<uint16_t> length = read_u16(name, record + 8);
    const std::optional<uint16_t> offset = read_u16(name, record + 10);
    // The first complete record with id 6 decides: if its text runs past the table the result is
    // empty, and later records are not tried.
    if (!platform || !id || !length || !offset || *id != 6) continue;
    const size_t start = size_t{*strings} + *offset;
    if (start + *length > name.size()) return {};
    std::string text;
    if (*platform == 0 || *platform == 3) {
      // Takes two bytes at a time, high byte first; an odd last byte is dropped.
      for (size_t k = 0; k + 1 < *length; k += 2) {
        const uint16_t unit = static_cast<uint16_t>(name[start + k] << 8 | name[start + k + 1]);
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
      }
    } else {
      text.assign(reinterpret_cast<const char*>(name.data() + start), *length);
    }
    return text;
  }
  return {};
}

struct FitValues {
  HintTransform h;
  bool fallback = false;
};

struct FitInputs {
  double h = 0, l = 0, s = 0, w = 0;
};

// `s1` and `s2` are target height over source height for the first two segments. `neg_d` and `s3`
// are left for `fit_vertical_hint` to fill in.
FitValues values_for(const FitInputs& in, double X, double R, double beta) {
  HintTransform v;
  v.lo = beta + in.w;
  v.x = std::fma(in.h, in.s, beta);
  v.xt = X - beta;
  v.middle = in.l * in.s - in.w - beta;
  v.mt = std::fma(beta, -2, R - beta - in.w);
  v.cap = std::fma(in.l, in.s, beta);
  v.ct = R - beta;
  v.s1 = div_or_zero(v.xt - v.lo, v.x - v.lo);
  v.s2 = div_or_zero(v.mt - v.xt, v.middle - v.x);
  bool fallback = false;
  // When the second segment is squeezed too far, or is much steeper than the first, its upper end
  // keeps its source height instead. With s1 = 0.9 and s2 = 1.25 the difference of 0.35 triggers
  // this.
  if (v.s2 < 0.75 || v.s2 - v.s1 > 0.3) {
    v.mt = v.middle;
    v.s2 = div_or_zero(v.middle - v.xt, v.middle - v.x);
    fallback = true;
  }
  return {v, fallback};
}

// Is 0 when both slopes are 1, and measures the slopes as they stand after a fallback.
double deviation(const FitInputs& in, double X, double R, double beta) {
  const HintTransform v = values_for(in, X, R, beta).h;
  return std::fabs(v.s1 - 1) + std::fabs(v.s2 - 1);
}

}  // namespace

double special_of_postscript_name(std::string_view name) {
  // This one matches by prefix, the next only the whole name, so "Helvetica-Bold" yields 0.
  if (name.starts_with(".SFNS")) return 79;
  if (name == "Helvetica") return 85;
  return 0;
}

bool size_takes_vertical_hint(double size) {
  return size >= 7 && size <= 18 && size == std::trunc(size);
}

size_t VerticalMetricsCache::KeyHash::operator()(const FaceKey& k) const {
  uint64_t h = 0;
  for (const uint64_t field : {k.font_id, uint64_t{k.face_index}, k.instance_key})
    h = base::fx_add(h, field);
  return static_cast<size_t>(h);
}

std::optional<FaceVerticalMetrics> face_vertical_metrics(
    std::span<const uint8_t> font, uint32_t face_index,
    const std::optional<textlayout::HintReference>& reference) {
  const std::optional<uint32_t> face = face_offset(font, face_index);
  if (!face || !find_table(font, *face, tag_of("glyf"))) return std::nullopt;
  const std::optional<std::span<const uint8_t>> head = find_table(font, *face, tag_of("head"));
  // 44 bytes cover the two-byte reads at 18 and 42, whose results are dereferenced without a
  // check.
  if (!head || head->size() < 44) return std::nullopt;
  if (!reference || !std::isfinite(reference->o_top) || !std::isfinite(reference->x_top))
    return std::nullopt;
  FaceVerticalMetrics m;
  m.units_per_em = *read_u16(*head, 18);
  if (m.units_per_em == 0) return std::nullopt;
  m.o_top = reference->o_top;
  m.x_top = reference->x_top;
  // The field is signed: 0xFF38 has to read as -200, not 65336.
  m.box_top = static_cast<int16_t>(*read_u16(*head, 42));
  if (const auto name = find_table(font, *face, tag_of("name")))
    m.special = special_of_postscript_name(postscript_name(*name));
  return m;
}

std::optional<HintTransform> fit_vertical_hint(const FaceVerticalMetrics& m, double size,
                                               double b) {
  const double h = m.o_top, l = m.x_top;
  if (!size_takes_vertical_hint(size) || h == l) return std::nullopt;
  const double s = size / m.units_per_em;
  const double e = std::min(size * 0.015125, 0.3);
  // The added 2e makes rounding up come earlier. At size 12, e is 0.1815, so a scaled height of
  // 6.2 gives trunc(6.2 + 0.363 + 0.5) = 7, where the plain rounding below gives 6.
  const double o1 = std::trunc(std::fma(h, s, 2 * e) + 0.5);
  const double r1 = std::trunc(std::fma(l, s, 2 * e) + 0.5);
  const double t = std::trunc(h * s + 0.5);
  const double u = std::trunc(l * s + 0.5);
  const double other = m.special != 0 ? m.special : l;
  // The NaN tests are explicit because the result of `std::min` with a NaN depends on the argument
  // order.
  const double a = std::isnan(other) ? 0.333 * h : std::min(0.333 * h, other);
  const double half = (l - h) * 0.5;
  const double w = (std::isnan(a) ? half : std::min(half, a)) * s;
  const FitInputs in{h, l, s, w};

  double X = o1, R = r1;
  // The targets change only as a pair, and a tie keeps the boosted one. The comparison uses
  // offsets e and 0 rather than `b`, so a face and size get the same targets at every `b`.
  if (t != o1) {
    const double boosted = deviation(in, o1, r1, e) + deviation(in, o1, r1, 0);
    const double plain = deviation(in, t, u, e) + deviation(in, t, u, 0);
    if (boosted > plain) {
      X = t;
      R = u;
    }
  }
  FitValues fit = values_for(in, X, R, b);
  HintTransform& v = fit.h;
  const double top = std::fma(m.box_top, s, b);
  // The slope above `cap` is chosen so that `cap` lands on `ct` while the box top stays where it
  // is.
  v.s3 = div_or_zero(top - v.ct, top - v.cap);
  // A fallback leaves everything from `cap` upwards unmoved, which must override the slope just
  // computed.
  if (fit.fallback) {
    v.ct = v.cap;
    v.s3 = 1;
  }
  // Gives up when the two heights are close, such as 1100 and 1200 (0.917), and the segment
  // between them would shrink to under a third.
  if (h / l > 0.85 && v.s2 < 0.33) return std::nullopt;
  v.neg_d = -b;
  return v;
}

}  // namespace tarn
