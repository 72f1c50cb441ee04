#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/shape.h"

namespace tarn {

struct El;

namespace el {

// Font choice, size and weight; applied to a text record as a whole. The
// text engine's base style of the same name is `tarn::TextStyle`.
struct TextStyle {
  std::uint64_t family = 0;  // 0: the default family
  float size = 13.0f;
  float weight = 400.0f;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

inline constexpr TextStyle kDefaultTextStyle{};

}  // namespace el

// The text of a text element and how it is set.
struct TextSpec {
  enum TruncateAt : std::uint8_t { kCutEnd = 0, kCutMiddle = 1, kCutStart = 2 };

  el::TextStyle style;
  std::string text;
  Color color = kWhite;
  float aux_limit = -1.0f;
  float line_height = 1.5f;
  // 1: the element chose its colour, so a colour handed down does not replace it.
  std::uint8_t color_set = 0;
  std::uint8_t wrap = 1;
  std::uint8_t layout_option = 0;
  std::uint64_t line_option = 0;  // 0: none
  std::uint8_t single_line = 0;
  std::uint8_t line_limit = 0;
  std::uint8_t truncate_at = kCutEnd;
};

// Fill, border and corner radii; all zero when new.
struct Decor {
  Color border_color;
  Color fill_color;
  Color color_c;
  std::array<float, 4> corner_radii{};  // used while the element's radius is NaN
  float border_width = 0.0f;
};

// How one change of an element moves: a spring, or instant.
struct TransitionSpec {
  enum Kind : std::uint8_t { kSpring = 0, kInstant = 3 };

  std::uint64_t form = 0;
  std::uint8_t kind = kSpring;
  float duration = 0.0f;  // seconds
  float bounce = 0.0f;

  friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

struct TransitionPair {
  TransitionSpec first;
  TransitionSpec second;
};

// A per-edge override: `flag` 1 while the four values apply.
struct EdgeRecord {
  std::uint32_t flag = 0;
  std::array<float, 4> values{};
};

// Drawn content beyond decoration: gradient, vector shape, icon tint,
// per-edge borders and the element's transitions.
struct ElVisual {
  std::optional<Color> tint;  // icon tint; El::color replaces it only when present
  std::optional<std::array<Color, 2>> gradient;  // top, bottom
  std::optional<base::Rc<Shape>> shape;
  std::optional<base::Rc<TransitionPair>> transition_pair;
  std::optional<base::Rc<TransitionPair>> root_transition_pair;
  EdgeRecord edge_record;
  EdgeRecord edge_widths;  // flag 1 when the four border widths differ
  std::array<float, 2> scale{1.0f, 1.0f};
  std::uint8_t tint_set = 0;
};

// Children an element carries for the commit to expand.
struct DeferredChildren {
  base::Rc<std::vector<El>> children;
  std::uint8_t options = 0;
};

}  // namespace tarn
