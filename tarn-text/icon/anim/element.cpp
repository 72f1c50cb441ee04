/*
 * Turns the attributes of one SMIL animation element into an IconAnimation, or nothing when a
 * required part is missing or malformed. parse_animation_element drives the rest: it settles the
 * animated attribute first, then the timing, then the values, and last the calculation mode with
 * its key times and splines. That order matters, since value limits depend on the attribute and on
 * whether the animation is additive, and key times depend on the value count and the mode. The
 * helpers keep no state; the stack of open elements is read only to find the starting value of an
 * animation that gives just its end.
 */
#include <cmath>

#include "tarn-text/icon/anim/clamp.h"
#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/attrs.h"

namespace tarn::icon {
namespace {

struct AttrName {
  std::string_view name;
  AnimAttr attr;
};
// Transforms are absent on purpose of lookup: attributeName "transform" matches nothing here, so
// it is accepted only through animateTransform.
constexpr AttrName kAttributes[] = {
    {"r", AnimAttr::R},
    {"cx", AnimAttr::Cx},
    {"cy", AnimAttr::Cy},
    {"rx", AnimAttr::Rx},
    {"ry", AnimAttr::Ry},
    {"x", AnimAttr::X},
    {"y", AnimAttr::Y},
    {"width", AnimAttr::Width},
    {"height", AnimAttr::Height},
    {"x1", AnimAttr::X1},
    {"y1", AnimAttr::Y1},
    {"x2", AnimAttr::X2},
    {"y2", AnimAttr::Y2},
    {"opacity", AnimAttr::Opacity},
    {"fill-opacity", AnimAttr::FillOpacity},
    {"stroke-opacity", AnimAttr::StrokeOpacity},
    {"stroke-width", AnimAttr::StrokeWidth},
};

// Keeps empty pieces, so "0;1;" gives "0", "1" and "". Callers skip the blanks and allow one piece
// more than the expected count for a trailing semicolon. The views point into the given text.
std::vector<std::string_view> split_semicolons(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (true) {
    const size_t semi = text.find(';', pos);
    out.push_back(text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos));
    if (semi == std::string_view::npos) return out;
    pos = semi + 1;
  }
}

}  // namespace

// Limits a value to the range its attribute allows. Additive values are offsets, so ranges that
// otherwise start at zero open up to negatives: an opacity of -0.3 becomes 0 as an absolute value
// but stays -0.3 as an offset.
AnimValue clamp_anim_value(AnimValue v, AnimAttr attr, bool additive) {
  switch (attr) {
    case AnimAttr::Translate:
      v.x = clampf(v.x, -4096, 4096);
      v.y = clampf(v.y, -4096, 4096);
      return v;
    case AnimAttr::Scale:
      v.x = clampf(v.x, -64, 64);
      v.y = clampf(v.y, -64, 64);
      return v;
    case AnimAttr::Rotate:
      v.x = clampf(v.x, -36000, 36000);
      v.y = clampf(v.y, -4096, 4096);
      v.z = clampf(v.z, -4096, 4096);
      return v;
    case AnimAttr::SkewX:
    case AnimAttr::SkewY:
      v.x = clampf(v.x, -85, 85);
      return v;
    case AnimAttr::Opacity:
    case AnimAttr::FillOpacity:
    case AnimAttr::StrokeOpacity:
      v.x = additive ? clampf(v.x, -1, 1) : clampf(v.x, 0, 1);
      return v;
    case AnimAttr::StrokeWidth:
      v.x = additive ? clampf(v.x, -256, 256) : clampf(v.x, 0, 256);
      return v;
    default:
      break;
  }
  // Only sizes are barred from going negative; positions such as cx or x1 may be. A radius of -5
  // becomes 0, or stays -5 when additive.
  const bool size = attr == AnimAttr::R || attr == AnimAttr::Rx || attr == AnimAttr::Ry ||
                    attr == AnimAttr::Width || attr == AnimAttr::Height;
  v.x = size && !additive ? clampf(v.x, 0, 4096) : clampf(v.x, -4096, 4096);
  return v;
}

// Reads one to three numbers and clamps them for the attribute. An empty list, a bad number or a
// fourth number rejects the whole value.
std::optional<AnimValue> parse_anim_value(std::string_view text, AnimAttr attr, bool additive) {
  float n[3];
  int count = 0;
  for (std::string_view token : number_list_tokens(text)) {
    auto v = parse_number(trim_ascii_space(token));
    // The count test comes before the store below, so a fourth token cannot write past n.
    if (!v || count == 3) return std::nullopt;
    n[count++] = *v;
  }
  AnimValue v;
  if (count == 0) return std::nullopt;
  if (count == 1) {
    // A single scale factor applies to both axes: "2" becomes the pair 2, 2. For other attributes
    // the missing components are zero.
    v = attr == AnimAttr::Scale ? AnimValue{n[0], n[0], 0, 2} : AnimValue{n[0], 0, 0, 1};
  } else if (count == 2) {
    v = {n[0], n[1], 0, 2};
  } else {
    v = {n[0], n[1], n[2], 3};
  }
  return clamp_anim_value(v, attr, additive);
}

// Finds the value an animation starts from when it gives only "to". The animated element must be
// the last entry of a non-empty stack. Geometry attributes yield nothing if the element's shape
// lacks them, such as r on a rectangle, and the caller then drops the animation.
std::optional<AnimValue> base_anim_value(const std::vector<OpenElement>& open, AnimAttr attr) {
  const OpenElement& t = open.back();
  auto one = [](float x) { return AnimValue{x, 0, 0, 1}; };
  const IconShape* g = t.geometry ? &*t.geometry : nullptr;
  // Walks from the element itself out to the root and takes the first style that sets the field,
  // so the nearest setting wins; the fallback applies when none does.
  auto inherited = [&](auto field, float fallback) {
    for (size_t i = open.size(); i > 0; --i) {
      const OpenElement& e = open[i - 1];
      if (!e.style) continue;
      if (auto v = field(*e.style)) return *v;
    }
    return fallback;
  };
  switch (attr) {
    // Transforms start from the identity and not from the element's own matrix;
    // parse_animation_element makes up for that by turning additive when the element has a
    // transform.
    case AnimAttr::Translate:
      return AnimValue{0, 0, 0, 2};
    case AnimAttr::Scale:
      return AnimValue{1, 1, 0, 2};
    case AnimAttr::Rotate:
      return AnimValue{0, 0, 0, 3};
    case AnimAttr::SkewX:
    case AnimAttr::SkewY:
      return one(0);
    case AnimAttr::R:
      if (auto* c = g ? std::get_if<IconCircle>(g) : nullptr) return one(c->r);
      return std::nullopt;
    case AnimAttr::Cx:
    case AnimAttr::Cy:
      if (auto* c = g ? std::get_if<IconCircle>(g) : nullptr)
        return one(attr == AnimAttr::Cx ? c->cx : c->cy);
      if (auto* e = g ? std::get_if<IconEllipse>(g) : nullptr)
        return one(attr == AnimAttr::Cx ? e->cx : e->cy);
      return std::nullopt;
    case AnimAttr::Rx:
    case AnimAttr::Ry: {
      const bool is_x = attr == AnimAttr::Rx;
      if (auto* r = g ? std::get_if<IconRect>(g) : nullptr) {
        const auto& first = is_x ? r->rx : r->ry;
        const auto& second = is_x ? r->ry : r->rx;
        // A missing radius borrows the other: rx absent with ry 3 gives 3 for both, and neither
        // gives 0.
        return one(first ? *first : second ? *second : 0.0f);
      }
      if (auto* e = g ? std::get_if<IconEllipse>(g) : nullptr) return one(is_x ? e->rx : e->ry);
      return std::nullopt;
    }
    case AnimAttr::X:
    case AnimAttr::Y:
    case AnimAttr::Width:
    case AnimAttr::Height:
      if (auto* r = g ? std::get_if<IconRect>(g) : nullptr) {
        return one(attr == AnimAttr::X       ? r->x
                   : attr == AnimAttr::Y     ? r->y
                   : attr == AnimAttr::Width ? r->width
                                             : r->height);
      }
      return std::nullopt;
    case AnimAttr::X1:
    case AnimAttr::Y1:
    case AnimAttr::X2:
    case AnimAttr::Y2:
      if (auto* l = g ? std::get_if<IconLine>(g) : nullptr) {
        return one(attr == AnimAttr::X1   ? l->x1
                   : attr == AnimAttr::Y1 ? l->y1
                   : attr == AnimAttr::X2 ? l->x2
                                          : l->y2);
      }
      return std::nullopt;
    case AnimAttr::Opacity:
      // Opacity is read from the element alone, because a group's opacity is applied to the group
      // as a whole and is not inherited.
      return one(t.opacity);
    case AnimAttr::FillOpacity:
      return one(inherited([](const IconStyle& s) { return s.fill_opacity; }, 1.0f));
    case AnimAttr::StrokeOpacity:
      return one(inherited([](const IconStyle& s) { return s.stroke_opacity; }, 1.0f));
    case AnimAttr::StrokeWidth:
      return one(inherited([](const IconStyle& s) { return s.stroke_width; }, 1.0f));
  }
  return std::nullopt;
}

// Spreads n times evenly from 0. Three values give 0, 0.5, 1, but 0, 1/3, 2/3 when discrete, so
// that the last value also gets a share of the duration. Modes other than discrete need n of at
// least 2, or the division is by zero.
std::vector<float> default_key_times(size_t n, CalcMode mode) {
  std::vector<float> out;
  for (size_t i = 0; i < n; ++i) {
    const size_t den = mode == CalcMode::Discrete ? n : n - 1;
    out.push_back(static_cast<float>(i) / static_cast<float>(den));
  }
  return out;
}

// Places each value by the distance travelled to reach it, which gives constant speed. Values 0,
// 10, 40 have running distances 0, 10, 40 and so times 0, 0.25, 1. The list must not be empty.
std::vector<float> paced_key_times(const std::vector<AnimValue>& values) {
  const size_t n = values.size();
  std::vector<float> d(n, 0.0f);
  for (size_t i = 1; i < n; ++i) {
    // Compares as many components as the longer value has; components the shorter one lacks count
    // as zero.
    const int c = std::max(values[i - 1].count, values[i].count);
    float sum = 0;
    for (int k = 0; k < c; ++k) {
      const float diff = values[i][k] - values[i - 1][k];
      sum += diff * diff;
    }
    d[i] = d[i - 1] + std::sqrt(sum);
  }
  const float total = d[n - 1];
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    // With no movement, or a total that overflowed, dividing would give no usable times, so the
    // values are spaced evenly instead.
    if (!std::isfinite(total) || total <= 0.000001f) {
      out[i] = static_cast<float>(i) / static_cast<float>(std::max<size_t>(n - 1, 1));
    } else {
      out[i] = clampf(d[i] / total, 0, 1);
    }
  }
  return out;
}

// Accepts exactly n times in 0 to 1 that start at 0 and do not decrease; equal neighbours are
// allowed and make a jump. For two values "0;1;" passes and "0.2;1" fails.
std::optional<std::vector<float>> parse_key_times(std::string_view text, size_t n, CalcMode mode) {
  const auto pieces = split_semicolons(text);
  if (pieces.size() > n + 1) return std::nullopt;
  std::vector<float> out;
  for (std::string_view piece : pieces) {
    if (trim_ascii_space(piece).empty()) continue;
    if (out.size() == n) return std::nullopt;
    auto v = parse_number(trim_ascii_space(piece));
    if (!v || *v < 0 || *v > 1 || (!out.empty() && *v < out.back())) return std::nullopt;
    out.push_back(*v);
  }
  if (out.size() != n || out[0] != 0) return std::nullopt;
  // Discrete times may end before 1, since the last value is held to the end of the cycle. Other
  // modes must reach 1, with a little slack for rounding.
  if (mode != CalcMode::Discrete && std::fabs(out.back() - 1) > 0.0001f) return std::nullopt;
  return out;
}

// Reads m groups of four control point numbers, x1 y1 x2 y2, one group per interval.
std::optional<std::vector<std::array<float, 4>>> parse_key_splines(std::string_view text,
                                                                   size_t m) {
  const auto pieces = split_semicolons(text);
  if (pieces.size() > m + 1) return std::nullopt;
  std::vector<std::array<float, 4>> out;
  for (std::string_view piece : pieces) {
    if (trim_ascii_space(piece).empty()) continue;
    if (out.size() == m) return std::nullopt;
    std::array<float, 4> q;
    size_t count = 0;
    for (std::string_view token : number_list_tokens(piece)) {
      auto v = parse_number(trim_ascii_space(token));
      if (!v || count == 4) return std::nullopt;
      q[count++] = *v;
    }
    // The x coordinates are times and must lie in 0 to 1, which keeps the curve a function of
    // time.
    if (count != 4 || q[0] < 0 || q[0] > 1 || q[2] < 0 || q[2] > 1) return std::nullopt;
    // The y coordinates may overshoot, so they are limited instead of rejected.
    q[1] = clampf(q[1], -4, 5);
    q[3] = clampf(q[3], -4, 5);
    out.push_back(q);
  }
  if (out.size() != m) return std::nullopt;
  return out;
}

// Builds one animation for the given target. Any attribute that is present but unreadable rejects
// the whole element, apart from fill and additive, where an unknown word counts as the default.
// The element being animated must be the last entry in open.
std::optional<IconAnimation> parse_animation_element(std::string_view name,
                                                     const std::vector<AnimAttribute>& attrs,
                                                     uint16_t target,
                                                     const std::vector<OpenElement>& open) {
  IconAnimation a;
  a.target = target;
  a.is_set = name == "set";
  const bool transform = name == "animateTransform";
  auto attribute_name = find_attr(attrs, "attributeName");
  if (!attribute_name) return std::nullopt;
  const std::string_view an = trim_ascii_space(*attribute_name);
  if (transform) {
    if (an != "transform") return std::nullopt;
    // Translate is the type when none is written.
    a.attr = AnimAttr::Translate;
    if (auto type = find_attr(attrs, "type")) {
      const std::string_view t = trim_ascii_space(*type);
      if (t == "translate")
        a.attr = AnimAttr::Translate;
      else if (t == "scale")
        a.attr = AnimAttr::Scale;
      else if (t == "rotate")
        a.attr = AnimAttr::Rotate;
      else if (t == "skewX")
        a.attr = AnimAttr::SkewX;
      else if (t == "skewY")
        a.attr = AnimAttr::SkewY;
      else
        return std::nullopt;
    }
  } else {
    bool found = false;
    for (const AttrName& n : kAttributes) {
      if (n.name == an) {
        a.attr = n.attr;
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  if (auto begin = find_attr(attrs, "begin")) {
    auto v = parse_clock_value(*begin);
    // A negative begin is allowed, up to an hour in either direction.
    if (!v || std::fabs(*v) > 3600) return std::nullopt;
    a.begin = *v;
  }
  auto dur = find_attr(attrs, "dur");
  // Bounds the cycle length to 0.016 to 3600 seconds, which also rules out a zero duration.
  auto dur_ok = [](float d) { return d >= 0.016f && d <= 3600; };
  if (a.is_set) {
    // A set may leave out dur or call it indefinite, and a.dur then stays empty; the other
    // elements must give a real length.
    if (dur && trim_unicode(*dur) != "indefinite") {
      auto v = parse_clock_value(*dur);
      if (!v || !dur_ok(*v)) return std::nullopt;
      a.dur = *v;
    }
  } else {
    if (!dur) return std::nullopt;
    auto v = parse_clock_value(*dur);
    if (!v || !dur_ok(*v)) return std::nullopt;
    a.dur = *v;
  }
  // One cycle unless repeatCount says otherwise. Emptying the optional means endless, and a set
  // does not read repeatCount at all.
  a.repeat = 1.0f;
  if (!a.is_set) {
    if (auto rc = find_attr(attrs, "repeatCount")) {
      if (trim_unicode(*rc) == "indefinite") {
        a.repeat.reset();
      } else {
        auto v = parse_number(*rc);
        // Written as a negated comparison so that NaN is refused along with zero and negatives.
        if (!v || !(*v > 0) || *v > 10000) return std::nullopt;
        a.repeat = *v;
      }
    }
  }
  if (auto fill = find_attr(attrs, "fill")) a.freeze = trim_unicode(*fill) == "freeze";
  if (a.is_set) {
    auto to = find_attr(attrs, "to");
    if (!to) return std::nullopt;
    // A set replaces the value outright, so the absolute limits apply.
    auto v = parse_anim_value(*to, a.attr, false);
    if (!v) return std::nullopt;
    a.values = {*v};
    a.calc_mode = CalcMode::Discrete;
    a.additive = false;
    return a;
  }
  bool additive = false;
  // Must be known before any value is parsed, because it selects the limits.
  if (auto add = find_attr(attrs, "additive")) additive = trim_unicode(*add) == "sum";
  auto values = find_attr(attrs, "values");
  auto from = find_attr(attrs, "from");
  auto to = find_attr(attrs, "to");
  auto by = find_attr(attrs, "by");
  // The forms are tried in order of precedence: values beats from, to and by, and with from
  // present, to beats by.
  if (values) {
    const auto pieces = split_semicolons(*values);
    // At most 64 values, plus one piece for a trailing semicolon.
    if (pieces.size() > 65) return std::nullopt;
    for (std::string_view piece : pieces) {
      piece = trim_unicode(piece);
      if (piece.empty()) continue;
      if (a.values.size() == 64) return std::nullopt;
      auto v = parse_anim_value(piece, a.attr, additive);
      if (!v) return std::nullopt;
      a.values.push_back(*v);
    }
  } else if (from && to) {
    auto f = parse_anim_value(*from, a.attr, additive), t = parse_anim_value(*to, a.attr, additive);
    if (!f || !t) return std::nullopt;
    a.values = {*f, *t};
  } else if (from && by) {
    auto f = parse_anim_value(*from, a.attr, additive), b = parse_anim_value(*by, a.attr, true);
    if (!f || !b) return std::nullopt;
    AnimValue sum{f->x + b->x, f->y + b->y, f->z + b->z, std::max(f->count, b->count)};
    // The sum is limited again because two values in range can leave it together: 3000 plus 2000
    // becomes 4096 for a position.
    a.values = {*f, clamp_anim_value(sum, a.attr, additive)};
  } else if (from) {
    return std::nullopt;
  } else if (to) {
    auto base = base_anim_value(open, a.attr);
    auto t = parse_anim_value(*to, a.attr, false);
    if (!base || !t) return std::nullopt;
    a.values = {*base, *t};
    // The base of a transform is the identity, so an element with its own transform gets an
    // additive animation.
    if (transform) additive = additive || open.back().has_transform;
  } else if (by) {
    auto b = parse_anim_value(*by, a.attr, true);
    if (!b) return std::nullopt;
    // Scale has 1 and not 0 as its neutral value, so a by of 0.5 runs from 1 to 1.5. Other
    // attributes run from 0 to the offset.
    if (a.attr == AnimAttr::Scale) {
      a.values = {AnimValue{1, 1, 0, 2},
                  clamp_anim_value(AnimValue{1 + b->x, 1 + b->y, 0, 2}, a.attr, false)};
    } else {
      a.values = {AnimValue{0, 0, 0, b->count}, *b};
    }
    additive = true;
  } else {
    return std::nullopt;
  }
  // Later steps divide by the value count less one and size the splines by it. A values list with
  // a single entry ends here.
  if (a.values.size() < 2) return std::nullopt;
  if (auto mode = find_attr(attrs, "calcMode")) {
    const std::string_view m = trim_unicode(*mode);
    if (m == "linear")
      a.calc_mode = CalcMode::Linear;
    else if (m == "discrete")
      a.calc_mode = CalcMode::Discrete;
    else if (m == "spline")
      a.calc_mode = CalcMode::Spline;
    else if (m == "paced")
      a.calc_mode = CalcMode::Paced;
    else
      return std::nullopt;
  }
  // Paced is tested first, so a keyTimes attribute has no effect on it.
  if (a.calc_mode == CalcMode::Paced) {
    a.key_times = paced_key_times(a.values);
  } else if (auto kt = find_attr(attrs, "keyTimes")) {
    auto parsed = parse_key_times(*kt, a.values.size(), a.calc_mode);
    if (!parsed) return std::nullopt;
    a.key_times = std::move(*parsed);
  } else {
    a.key_times = default_key_times(a.values.size(), a.calc_mode);
  }
  if (a.calc_mode == CalcMode::Spline) {
    if (auto ks = find_attr(attrs, "keySplines")) {
      auto parsed = parse_key_splines(*ks, a.values.size() - 1);
      if (!parsed) return std::nullopt;
      a.key_splines = std::move(*parsed);
    } else {
      // These control points lie on the diagonal, so each interval runs at an even pace.
      a.key_splines.assign(a.values.size() - 1, {0, 0, 1, 1});
    }
  }
  if (additive) a.additive = true;
  return a;
}

}  // namespace tarn::icon
