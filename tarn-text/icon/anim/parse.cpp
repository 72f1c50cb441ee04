/*
 * Turns SVG icon text into an AnimatedIconDoc: a flat draw list of group opens, shapes and group
 * closes, plus animations that point at their targets by id. parse_animated_icon screens the text,
 * then Parser::run scans it tag by tag, read_tag splits a start tag into name and attributes, and
 * element files it by kind. The stack of open elements carries the context: it matches closing
 * tags, mutes the children of skipped elements and tells an animation which element it belongs to.
 * Malformed markup rejects the whole document, so a caller gets a complete one or none.
 */
#include <cmath>

#include "base/ascii.h"
#include "tarn-text/icon/anim/clamp.h"
#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/attrs.h"

namespace tarn::icon {
namespace {

constexpr size_t kMaxText = 32768;
constexpr size_t kMaxAttributes = 32;
// Start tags in skipped subtrees count too. A tag takes at most one id, so this also keeps the
// uint16_t ids from wrapping.
constexpr int kMaxStartTags = 128;
// Elements open at once. A self-closing tag may still appear inside the sixteenth, as it is not
// pushed.
constexpr size_t kMaxDepth = 16;
constexpr int kMaxShapes = 64;
// Equal to MAX_OPACITY_LAYERS in frame.h, but counted over the whole document, not by nesting
// depth.
constexpr int kMaxOpacityGroups = 8;
// Going over this limit drops the extra animations and keeps the document, whereas the other
// limits reject it.
constexpr size_t kMaxAnimations = 16;
constexpr size_t kMaxAttrText = 16384;

// Left out with their whole subtree, so a path inside defs or clipPath is neither drawn nor
// counted as a shape.
constexpr std::string_view kSkipped[] = {
    "defs",     "mask",     "desc",          "title",          "style",
    "symbol",   "marker",   "filter",        "script",         "pattern",
    "clipPath", "metadata", "foreignObject", "linearGradient", "radialGradient"};

// Takes a bare number or one in px: "12px" reads as 12. Other units stay in the text handed to
// parse_number.
std::optional<float> read_length_text(std::string_view v) {
  v = trim_ascii_space(v);
  while (v.ends_with("px"))
    v.remove_suffix(2);
  return parse_number(v);
}

// A missing or unreadable attribute counts as 0, and values out of range are clamped: a width of
// -5 gives 0, an x of 9000 gives 4096.
float length_of(const std::vector<AnimAttribute>& attrs, std::string_view name, bool size) {
  float v = 0;
  if (auto text = find_attr(attrs, name)) v = read_length_text(*text).value_or(0.0f);
  return size ? clampf(v, 0, 4096) : clampf(v, -4096, 4096);
}

// Keeps "not given" apart from 0, which length_of merges; a rect's rx and ry depend on the
// difference.
std::optional<float> optional_size(const std::vector<AnimAttribute>& attrs, std::string_view name) {
  auto text = find_attr(attrs, name);
  if (!text) return std::nullopt;
  auto v = read_length_text(*text);
  if (!v) return std::nullopt;
  return clampf(*v, 0, 4096);
}

bool is_display_none(std::string_view v) {
  return trim_ascii_space(v) == "none";
}

// Records what the element itself states. Missing or unreadable numbers leave their field at its
// default; combining with the parent's style is left to resolve_icon_style.
IconStyle read_icon_style(const std::vector<AnimAttribute>& attrs) {
  IconStyle s;
  if (auto w = find_attr(attrs, "stroke-width")) {
    if (auto v = read_length_text(*w)) s.stroke_width = clampf(*v, 0, 256);
  }
  if (auto m = find_attr(attrs, "stroke-miterlimit")) {
    if (auto v = parse_number(*m)) s.miter_limit = clampf(*v, 1, 100);
  }
  if (auto o = find_attr(attrs, "fill-opacity")) s.fill_opacity = parse_opacity(*o);
  if (auto o = find_attr(attrs, "stroke-opacity")) s.stroke_opacity = parse_opacity(*o);
  // The colour itself is not kept: a value other than none means Paint. A missing attribute leaves
  // the field untouched, which differs from an explicit none.
  if (auto f = find_attr(attrs, "fill"))
    s.fill = trim_ascii_space(*f) == "none" ? IconPaint::None : IconPaint::Paint;
  if (auto f = find_attr(attrs, "stroke"))
    s.stroke = trim_ascii_space(*f) == "none" ? IconPaint::None : IconPaint::Paint;
  if (auto f = find_attr(attrs, "fill-rule"))
    s.fill_rule = trim_ascii_space(*f) == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
  if (auto c = find_attr(attrs, "stroke-linecap")) {
    const auto t = trim_ascii_space(*c);
    s.line_cap = line_cap_of(t);
  }
  if (auto j = find_attr(attrs, "stroke-linejoin")) {
    const auto t = trim_ascii_space(*j);
    s.line_join = line_join_of(t);
  }
  return s;
}

// Bounds the work before the path is parsed. The letter e is left out because it occurs in
// exponents such as 1e3.
int count_command_letters(std::string_view d) {
  int n = 0;
  for (char c : d) {
    switch (c) {
      case 'A':
      case 'C':
      case 'H':
      case 'L':
      case 'M':
      case 'Q':
      case 'S':
      case 'T':
      case 'V':
      case 'Z':
      case 'a':
      case 'c':
      case 'h':
      case 'l':
      case 'm':
      case 'q':
      case 's':
      case 't':
      case 'v':
      case 'z':
        ++n;
        break;
      default:
        break;
    }
  }
  return n;
}

bool coordinate_ok(float v) {
  return std::isfinite(v) && std::fabs(v) <= 4096;
}

// A path with a value out of range is refused, whereas the attributes of the basic shapes are
// clamped.
bool segment_ok(const PathSegment& s) {
  using Tag = PathSegment::Tag;
  switch (s.tag) {
    case Tag::MoveTo:
    case Tag::LineTo:
      return coordinate_ok(s.v[0]) && coordinate_ok(s.v[1]);
    case Tag::QuadTo:
      return coordinate_ok(s.v[0]) && coordinate_ok(s.v[1]) && coordinate_ok(s.v[2]) &&
             coordinate_ok(s.v[3]);
    case Tag::CubicTo:
      for (int i = 0; i < 6; ++i) {
        if (!coordinate_ok(s.v[i])) return false;
      }
      return true;
    // v[0] is not a coordinate here: it must be above 0 and at most 1024. The two points follow in
    // v[1] to v[4].
    case Tag::ConicTo:
      return std::isfinite(s.v[0]) && s.v[0] > 0 && s.v[0] <= 1024 && coordinate_ok(s.v[1]) &&
             coordinate_ok(s.v[2]) && coordinate_ok(s.v[3]) && coordinate_ok(s.v[4]);
    case Tag::Close:
      return true;
  }
  return false;
}

// The geometry of a shape element, or none when the document is invalid.
std::optional<IconShape> read_geometry(std::string_view name, const std::vector<AnimAttribute>& a) {
  if (name == "rect") {
    return IconRect{optional_size(a, "rx"),      optional_size(a, "ry"),
                    length_of(a, "x", false),    length_of(a, "y", false),
                    length_of(a, "width", true), length_of(a, "height", true)};
  }
  if (name == "circle") {
    return IconCircle{length_of(a, "cx", false), length_of(a, "cy", false),
                      length_of(a, "r", true)};
  }
  if (name == "ellipse") {
    return IconEllipse{length_of(a, "cx", false), length_of(a, "cy", false),
                       length_of(a, "rx", true), length_of(a, "ry", true)};
  }
  if (name == "line") {
    return IconLine{length_of(a, "x1", false), length_of(a, "y1", false), length_of(a, "x2", false),
                    length_of(a, "y2", false)};
  }
  if (name == "path") {
    auto d = find_attr(a, "d");
    // These checks run before parsing to bound its cost. They cannot replace the segment limit
    // below, since one letter may repeat: "M0 0 1 1 2 2" has a single letter but describes three
    // segments.
    if (!d || d->size() > kMaxAttrText || count_command_letters(*d) > 1024) return std::nullopt;
    IconPath path{parse_icon_path_attr(*d)};
    if (path.segments.size() > 4096) return std::nullopt;
    for (const PathSegment& s : path.segments) {
      if (!segment_ok(s)) return std::nullopt;
    }
    return path;
  }
  // What is left is polygon or polyline, as element lets no other shape name through.
  auto points = find_attr(a, "points");
  if (!points || points->size() > kMaxAttrText) return std::nullopt;
  std::vector<float> numbers;
  for (std::string_view token : number_list_tokens(*points)) {
    auto v = parse_number(trim_ascii_space(token));
    // Tested before the push, so 1024 numbers (512 points) pass and one more rejects the document.
    if (!v || numbers.size() == 1024) return std::nullopt;
    numbers.push_back(*v);
  }
  if (numbers.size() < 4) return std::nullopt;
  IconPath path;
  // An unpaired last number is dropped: five numbers give two points.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    const float x = clampf(numbers[i], -4096, 4096), y = clampf(numbers[i + 1], -4096, 4096);
    path.segments.push_back(i == 0 ? PathSegment::move_to(x, y) : PathSegment::line_to(x, y));
  }
  if (name == "polygon") path.segments.push_back(PathSegment::close());
  return path;
}

// State for parsing one document. The names on the stack and the attributes are views into text,
// so text must outlive the parser.
struct Parser {
  std::string_view text;
  float view_size;
  AnimatedIconDoc doc;
  std::vector<OpenElement> stack;
  // Next free id, shared by groups and shapes. It ends up as target_count, so an id can index the
  // table that evaluate_animations fills.
  uint16_t ids = 0;
  int start_tags = 0, shapes = 0, opacity_groups = 0;

  enum class Step { Continue, Invalid };

  // Reads a start tag at `pos` (just after '<'); returns the position after it.
  std::optional<size_t> read_tag(size_t pos, std::string_view& name,
                                 std::vector<AnimAttribute>& attrs, bool& self_closing) {
    // The name and values are raw slices of the text, with entities left undecoded. An empty
    // result makes run reject the document.
    size_t p = pos;
    while (p < text.size() && !base::is_space(text[p]) && text[p] != '/' && text[p] != '>')
      ++p;
    if (p >= text.size() || p == pos) return std::nullopt;
    name = text.substr(pos, p - pos);
    while (true) {
      while (p < text.size() && base::is_space(text[p]))
        ++p;
      if (p >= text.size()) return std::nullopt;
      if (text[p] == '/') {
        if (p + 1 >= text.size() || text[p + 1] != '>') return std::nullopt;
        self_closing = true;
        return p + 2;
      }
      if (text[p] == '>') {
        self_closing = false;
        return p + 1;
      }
      const size_t n0 = p;
      while (p < text.size() && !base::is_space(text[p]) && text[p] != '/' && text[p] != '=' &&
             text[p] != '>') {
        ++p;
      }
      if (p == n0) return std::nullopt;
      const std::string_view attr_name = text.substr(n0, p - n0);
      while (p < text.size() && base::is_space(text[p]))
        ++p;
      if (p >= text.size() || text[p] != '=') return std::nullopt;
      ++p;
      while (p < text.size() && base::is_space(text[p]))
        ++p;
      // Values must be quoted. Searching for the same quote mark lets a '>' or the other kind of
      // quote stand inside a value, so the end of a tag cannot be found by looking for the next
      // '>'.
      if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return std::nullopt;
      const char quote = text[p++];
      const size_t end = text.find(quote, p);
      if (end == std::string_view::npos) return std::nullopt;
      if (attrs.size() == kMaxAttributes) return std::nullopt;
      attrs.push_back({attr_name, text.substr(p, end - p)});
      p = end + 1;
    }
  }

  bool count_opacity_group() { return ++opacity_groups <= kMaxOpacityGroups; }

  // Reads opacity, hidden and transform; false when the document is invalid.
  bool common(const std::vector<AnimAttribute>& a, float& opacity, bool& hidden, Matrix& m,
              bool& has_transform) {
    // An unreadable opacity falls back to 1, but an unreadable transform rejects the document.
    opacity = 1;
    if (auto o = find_attr(a, "opacity")) opacity = parse_opacity(*o).value_or(1.0f);
    auto display = find_attr(a, "display");
    hidden = display && is_display_none(*display);
    has_transform = false;
    m = Matrix{};
    if (auto t = find_attr(a, "transform")) {
      auto parsed = read_transform_list(*t);
      if (!parsed) return false;
      m = *parsed;
      has_transform = true;
    }
    return true;
  }

  // Whatever branch is taken, a tag that is not self-closing must be pushed exactly once, or its
  // closing tag would fail to match in run.
  Step element(std::string_view name, const std::vector<AnimAttribute>& a, bool self_closing) {
    if (++start_tags > kMaxStartTags) return Step::Invalid;
    if (stack.size() + (self_closing ? 0 : 1) > kMaxDepth) return Step::Invalid;
    const bool parent_skips = !stack.empty() && stack.back().skip_children;
    bool skipped = parent_skips;
    for (std::string_view s : kSkipped)
      skipped |= name == s;
    const bool group = name == "g" || name == "a" || name == "svg";
    const bool shape = name == "rect" || name == "line" || name == "path" || name == "circle" ||
                       name == "ellipse" || name == "polygon" || name == "polyline";
    const bool animation = name == "set" || name == "animate" || name == "animateTransform";
    // Unknown names are skipped as well. The pushed entry has skip_children set, so the skipping
    // passes down to each deeper level.
    if (skipped || (!group && !shape && !animation)) {
      if (!self_closing)
        stack.push_back({std::nullopt, std::nullopt, name, false, 0, 1, false, true, false});
      return Step::Continue;
    }
    if (group) {
      // Even a self-closing group uses up an id, though it gets no entry in the draw list.
      const uint16_t id = ids++;
      float opacity;
      bool hidden, has_transform;
      Matrix m;
      auto o = find_attr(a, "opacity");
      opacity = o ? parse_opacity(*o).value_or(1.0f) : 1.0f;
      // Only groups translucent from the start are counted here. One at full opacity is counted
      // when an opacity animation targets it.
      if (opacity < 1 && !count_opacity_group()) return Step::Invalid;
      if (!common(a, opacity, hidden, m, has_transform)) return Step::Invalid;
      const IconStyle style = read_icon_style(a);
      if (!self_closing) {
        doc.draw_list.push_back(IconGroupOpen{style, m, opacity, id, hidden, false});
        stack.push_back({style, std::nullopt, name, true, id, opacity, true, false, has_transform});
      }
      return Step::Continue;
    }
    if (shape) {
      if (++shapes > kMaxShapes) return Step::Invalid;
      std::optional<IconShape> geometry = read_geometry(name, a);
      if (!geometry) return Step::Invalid;
      const uint16_t id = ids++;
      float opacity;
      bool hidden, has_transform;
      Matrix m;
      if (!common(a, opacity, hidden, m, has_transform)) return Step::Invalid;
      const IconStyle style = read_icon_style(a);
      // Copies the geometry, so this must come before the move into the stack entry below.
      doc.draw_list.push_back(IconShapeItem{style, *geometry, m, opacity, id, hidden});
      // A shape stays open so that animations nested in it can target it. Its draw list entry
      // needs no matching close.
      if (!self_closing) {
        stack.push_back(
            {style, std::move(geometry), name, true, id, opacity, false, false, has_transform});
      }
      return Step::Continue;
    }
    // Animation element.
    if (!stack.empty() && stack.back().animatable && doc.animations.size() < kMaxAnimations) {
      const OpenElement& target = stack.back();
      if (auto anim = parse_animation_element(name, a, target.id, stack)) {
        if (anim->attr == AnimAttr::Opacity && target.emits_close) {
          if (target.opacity >= 1 && !count_opacity_group()) return Step::Invalid;
          // Searches from the end, where a group that is still open is likely to be near. Shapes
          // do not come here, as their emits_close is false.
          for (size_t i = doc.draw_list.size(); i > 0; --i) {
            auto* g = std::get_if<IconGroupOpen>(&doc.draw_list[i - 1]);
            if (g && g->id == target.id) {
              g->opacity_animated = true;
              break;
            }
          }
        }
        doc.animations.push_back(std::move(*anim));
      }
    }
    if (!self_closing)
      stack.push_back({std::nullopt, std::nullopt, name, false, 0, 1, false, true, false});
    return Step::Continue;
  }

  // Text between tags is ignored. The comment test must precede the one for "<!", which refuses
  // other declarations such as DOCTYPE or CDATA.
  AnimParseOutcome run() {
    size_t pos = 0;
    while (true) {
      const size_t lt = text.find('<', pos);
      if (lt == std::string_view::npos) break;
      const std::string_view rest = text.substr(lt);
      if (rest.starts_with("<!--")) {
        // Starting after the opening four characters keeps its dashes from also serving as the
        // end, so "<!-->" does not close itself.
        const size_t end = text.find("-->", lt + 4);
        if (end == std::string_view::npos) return AnimInvalid{};
        pos = end + 3;
        continue;
      }
      if (rest.starts_with("<!")) return AnimInvalid{};
      if (rest.starts_with("<?")) {
        const size_t end = text.find("?>", lt + 2);
        if (end == std::string_view::npos) return AnimInvalid{};
        pos = end + 2;
        continue;
      }
      if (rest.starts_with("</")) {
        const size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) return AnimInvalid{};
        const std::string_view name = trim_ascii_space(text.substr(lt + 2, gt - lt - 2));
        if (name.empty() || stack.empty() || stack.back().name != name) return AnimInvalid{};
        // Pairs with the IconGroupOpen that element pushed, keeping opens and closes in the draw
        // list balanced.
        if (stack.back().emits_close) doc.draw_list.push_back(IconGroupClose{});
        stack.pop_back();
        pos = gt + 1;
        continue;
      }
      std::string_view name;
      std::vector<AnimAttribute> attrs;
      bool self_closing = false;
      auto after = read_tag(lt + 1, name, attrs, self_closing);
      if (!after) return AnimInvalid{};
      if (element(name, attrs, self_closing) == Step::Invalid) return AnimInvalid{};
      pos = *after;
    }
    if (!stack.empty()) return AnimInvalid{};
    // Dropped animations and shapes in skipped subtrees do not count, so a document holding
    // nothing else also ends here.
    if (doc.animations.empty() || shapes == 0) return AnimNotAnimated{};
    doc.target_count = ids;
    doc.view_size = view_size;
    // Without a repeat count, sample_animation never reports such an animation as finished. A set
    // holds one value and does not loop.
    for (const IconAnimation& a : doc.animations)
      doc.loops_forever |= !a.is_set && !a.repeat;
    return std::move(doc);
  }
};

}  // namespace

// The first match wins, so a repeated attribute keeps its first value.
std::optional<std::string_view> find_attr(const std::vector<AnimAttribute>& attrs,
                                          std::string_view name) {
  for (const auto& [n, v] : attrs) {
    if (n == name) return v;
  }
  return std::nullopt;
}

AnimParseOutcome parse_animated_icon(std::string_view text, float view_size) {
  if (text.size() > kMaxText) return AnimInvalid{};
  if (text.find("<animate") == std::string_view::npos &&
      text.find("<set") == std::string_view::npos) {
    return AnimInvalid{};
  }
  // NaN would pass both comparisons, hence the separate isfinite test.
  if (!std::isfinite(view_size) || view_size < 1 || view_size > 4096) return AnimInvalid{};
  if (text.find('\0') != std::string_view::npos) return AnimInvalid{};
  Parser p{text, view_size, {}, {}};
  return p.run();
}

}  // namespace tarn::icon
