/*
 * Holds the data model that the animated icon parser fills and the frame renderer reads. Parsing
 * keeps a stack of OpenElement entries and gives an AnimParseOutcome; on success that is an
 * AnimatedIconDoc whose draw list is walked front to back. Shapes and groups carry a numeric id,
 * and an IconAnimation names the id it acts on in its target field, so the two lists are joined by
 * number and not by pointer. Styles stay unresolved here: empty fields mean the value comes from
 * the enclosing group.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn-text/icon/records.h"
#include "tarn-text/icon/svg_path.h"

// A parsed animated icon: a flat draw list of shapes and group brackets and
// the SMIL animations bound to them by nesting.
namespace tarn::icon {

// The kind fixes the limits in clamp_anim_value and the starting value in base_anim_value, so a
// new entry needs a case in both.
enum class AnimAttr : uint8_t {
  Translate = 0,
  Scale = 1,
  Rotate = 2,
  SkewX = 3,
  SkewY = 4,
  R = 5,
  Cx = 6,
  Cy = 7,
  Rx = 8,
  Ry = 9,
  X = 10,
  Y = 11,
  Width = 12,
  Height = 13,
  X1 = 14,
  Y1 = 15,
  X2 = 16,
  Y2 = 17,
  Opacity = 18,
  FillOpacity = 19,
  StrokeOpacity = 20,
  StrokeWidth = 21,
};

// Paced derives its key times from the values and ignores keyTimes; Spline is the mode that fills
// key_splines.
enum class CalcMode : uint8_t { Linear = 0, Discrete = 1, Spline = 2, Paced = 3 };

// Up to three numbers, with count telling how many are in use. Equality compares count too, so a
// lone 1 differs from the pair 1, 0.
struct AnimValue {
  float x = 0, y = 0, z = 0;
  uint8_t count = 1;
  // Any index other than 0 or 1 reads z; nothing is range checked.
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  bool operator==(const AnimValue&) const = default;
};

// As built by parse_animation_element, a set holds one value and no key times; other animations
// hold 2 to 64 values with one key time per value.
struct IconAnimation {
  std::vector<AnimValue> values;
  std::vector<float> key_times;
  // One entry per interval between values, so values.size() - 1 under Spline and empty otherwise.
  std::vector<std::array<float, 4>> key_splines;
  // Absent when a set gives no dur or an indefinite one.
  std::optional<float> dur;
  std::optional<float> repeat;  // absent: repeats indefinitely
  // In seconds and possibly negative, within 3600 either way.
  float begin = 0;
  uint16_t target = 0;
  bool freeze = false;
  bool additive = false;
  bool is_set = false;
  CalcMode calc_mode = CalcMode::Linear;
  AnimAttr attr = AnimAttr::Translate;
};

// Whether a shape is filled or stroked: "none", a paint, or inherited.
enum class IconPaint : uint8_t { None = 0, Paint = 1, Unset = 2 };

// An empty optional or Unset falls back to the parent's resolved style in resolve_icon_style.
struct IconStyle {
  std::optional<float> stroke_width;
  std::optional<float> miter_limit;
  std::optional<float> fill_opacity;
  std::optional<float> stroke_opacity;
  IconPaint fill = IconPaint::Unset;
  IconPaint stroke = IconPaint::Unset;
  std::optional<FillRule> fill_rule;
  std::optional<LineCap> line_cap;
  std::optional<LineJoin> line_join;
};

struct IconCircle {
  float cx, cy, r;
};
struct IconEllipse {
  float cx, cy, rx, ry;
};
// An absent radius takes the other one's value, which is why absent and zero are kept apart.
struct IconRect {
  std::optional<float> rx, ry;
  float x, y, width, height;
};
struct IconLine {
  float x1, y1, x2, y2;
};
// Its segments are drawn as they stand; no animated attribute alters them.
struct IconPath {
  std::vector<PathSegment> segments;
};
using IconShape = std::variant<IconCircle, IconEllipse, IconRect, IconLine, IconPath>;

struct IconShapeItem {
  IconStyle style;
  IconShape geometry;
  Matrix matrix;
  float opacity = 1;
  uint16_t id = 0;
  bool hidden = false;
};
// Opens a bracket that a later IconGroupClose ends. Matrix, style and opacity apply to the items
// between them.
struct IconGroupOpen {
  IconStyle style;
  Matrix matrix;
  float opacity = 1;
  uint16_t id = 0;
  bool hidden = false;
  bool opacity_animated = false;
};
struct IconGroupClose {};
using IconDrawItem = std::variant<IconShapeItem, IconGroupOpen, IconGroupClose>;

struct AnimatedIconDoc {
  std::vector<IconDrawItem> draw_list;
  std::vector<IconAnimation> animations;
  uint64_t target_count = 0;
  // Divides the pixel scale when rendering, so it must not be zero.
  float view_size = 16;
  bool loops_forever = false;
};

struct AnimNotAnimated {};
struct AnimInvalid {};
using AnimParseOutcome = std::variant<AnimatedIconDoc, AnimNotAnimated, AnimInvalid>;

// One entry of the parser's element stack.
struct OpenElement {
  // Searched from the innermost element outwards when an inherited base value is needed.
  std::optional<IconStyle> style;
  std::optional<IconShape> geometry;
  std::string_view name;
  bool animatable = false;
  uint16_t id = 0;
  float opacity = 1;
  bool emits_close = false;
  bool skip_children = false;
  bool has_transform = false;
};

using AnimAttribute = std::pair<std::string_view, std::string_view>;

AnimParseOutcome parse_animated_icon(std::string_view text, float view_size);

std::optional<std::string_view> find_attr(const std::vector<AnimAttribute>& attrs,
                                          std::string_view name);

std::optional<IconAnimation> parse_animation_element(std::string_view name,
                                                     const std::vector<AnimAttribute>& attrs,
                                                     uint16_t target,
                                                     const std::vector<OpenElement>& open);

AnimValue clamp_anim_value(AnimValue v, AnimAttr attr, bool additive);
std::optional<AnimValue> parse_anim_value(std::string_view text, AnimAttr attr, bool additive);
std::optional<AnimValue> base_anim_value(const std::vector<OpenElement>& open, AnimAttr attr);
std::optional<std::vector<float>> parse_key_times(std::string_view text, size_t n, CalcMode mode);
std::vector<float> default_key_times(size_t n, CalcMode mode);
std::vector<float> paced_key_times(const std::vector<AnimValue>& values);
// Here m is the number of intervals, one less than the number of values.
std::optional<std::vector<std::array<float, 4>>> parse_key_splines(std::string_view text, size_t m);

// Attribute value syntax shared by the animated icon readers.
std::optional<float> parse_number(std::string_view text);
std::vector<std::string_view> number_list_tokens(std::string_view text);
std::optional<float> parse_clock_value(std::string_view text);
std::optional<Matrix> read_transform_list(std::string_view text);
std::string_view trim_ascii_space(std::string_view s);

}  // namespace tarn::icon
