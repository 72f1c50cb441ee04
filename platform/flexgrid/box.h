#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/flexgrid/layout.h"

// Resolution of a box's lengths against its containing block, shared by
// the algorithms (CSS Box Sizing 3, CSS Sizing 3).
namespace flexgrid::box {

using OptSize = Size<std::optional<float>>;

// A length on the browsers' 1/64 px layout grid, rounded towards zero.
[[nodiscard]] inline float snap_to_layout_unit(float v) {
  return std::trunc(v * 64.0f) / 64.0f;
}

// A percentage of a basis as the browsers compute it, percent × basis /
// 100 in float, then snapped, so that a chain of percentages lands where
// theirs does (1 % of 50 is 0.5, not the 31/64 that the fraction 0.01
// gives).
[[nodiscard]] inline float percent_of(float fraction, float basis) {
  float percent = fraction * 100.0f;
  return snap_to_layout_unit(percent * basis / 100.0f);
}

// Points, or a percentage of a known basis; none for anything else.
[[nodiscard]] inline std::optional<float> resolve(Length l, std::optional<float> basis) {
  if (l.kind() == Length::Points) return l.value();
  if (l.kind() == Length::Percent && basis) return percent_of(l.value(), *basis);
  return std::nullopt;
}

[[nodiscard]] inline float resolve_or_zero(Length l, std::optional<float> basis) {
  return resolve(l, basis).value_or(0.0f);
}

// Margins, paddings and borders: percentages of the containing block's
// width on every side (CSS 2 §8.3); auto and unresolvable values are 0.
[[nodiscard]] inline Rect<float> resolve_sides(const Rect<Length>& r, std::optional<float> width) {
  return {resolve_or_zero(r.left, width), resolve_or_zero(r.right, width),
          resolve_or_zero(r.top, width), resolve_or_zero(r.bottom, width)};
}

[[nodiscard]] inline Rect<bool> auto_sides(const Rect<Length>& r) {
  return {r.left.is_auto(), r.right.is_auto(), r.top.is_auto(), r.bottom.is_auto()};
}

[[nodiscard]] inline Size<float> sum(const Rect<float>& r) {
  return {r.left + r.right, r.top + r.bottom};
}

[[nodiscard]] inline Rect<float> add(const Rect<float>& a, const Rect<float>& b) {
  return {a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom};
}

// min wins over max (CSS 2 §10.4).
[[nodiscard]] inline float clamp(float v, std::optional<float> min, std::optional<float> max) {
  if (max && v > *max) v = *max;
  if (min && v < *min) v = *min;
  return v;
}

[[nodiscard]] inline std::optional<float> clamp(std::optional<float> v, std::optional<float> min,
                                                std::optional<float> max) {
  if (!v) return v;
  return clamp(*v, min, max);
}

[[nodiscard]] inline std::optional<float> minus(std::optional<float> v, float d) {
  if (!v) return v;
  return std::max(*v - d, 0.0f);
}

[[nodiscard]] inline AvailableSpace minus(AvailableSpace a, float d) {
  if (a.is_definite()) return AvailableSpace::definite(std::max(a.value - d, 0.0f));
  return a;
}

// Padding plus border, with the space a scrollbar takes.
struct Insets {
  Rect<float> padding;  // with the scrollbar gutter on the right and bottom
  Rect<float> border;
  Size<float> gutter;
  [[nodiscard]] Rect<float> padding_border() const { return add(padding, border); }
  // Without the gutter, which comes out of the content box (CSS Overflow 3
  // §3): what box-sizing adds to a size and the least a border box takes.
  [[nodiscard]] Size<float> sizing_padding_border() const {
    Size<float> s = sum(padding_border());
    return {s.width - gutter.width, s.height - gutter.height};
  }
};

[[nodiscard]] Insets resolve_insets(const BoxStyle& style, std::optional<float> parent_width);

// The box's preferred, minimum and maximum border-box sizes.
struct Sizes {
  OptSize size;
  OptSize min;
  OptSize max;
};
[[nodiscard]] Sizes resolve_sizes(const BoxStyle& style, OptSize parent, const Insets& insets);
// The same before a preferred aspect ratio transfers sizes and limits from
// one axis to the other: what bounds a size that does not come through
// the ratio, such as a stretched one.
[[nodiscard]] Sizes resolve_own_sizes(const BoxStyle& style, OptSize parent, const Insets& insets);

// The border-box size the node must take: the caller's known size, else
// its own definite size (clamped), else none.
[[nodiscard]] OptSize known_size(const Sizes& sizes, const LayoutRequest& request,
                                 std::optional<float> aspect_ratio);

// What a node resolves of its own box before laying anything out.
struct OwnBox {
  Insets insets;
  Size<float> pb;  // padding plus border
  // Under content sizing only the minimum, the padding-and-border floor,
  // is set.
  Sizes sizes;
  OptSize known;
  // The height its ratio gives a box whose content may still make it
  // taller: as browsers do, percentages inside resolve against it.
  std::optional<float> ratio_height;

  // The known size, with the ratio's height where none is known: what
  // percentages of the content resolve against.
  [[nodiscard]] OptSize percent_basis() const {
    return {known.width, known.height ? known.height : ratio_height};
  }

  // The content-box part of the known size.
  [[nodiscard]] OptSize inner_known() const {
    return {minus(known.width, pb.width), minus(known.height, pb.height)};
  }
};
[[nodiscard]] OwnBox resolve_own_box(const BoxStyle& style, const LayoutRequest& request);

// The content-box sizes the node's children may resolve percentages
// against: its known sizes, unless the caller marked them indefinite.
[[nodiscard]] OptSize definite_inner(const LayoutRequest& request, const OptSize& known,
                                     Size<float> padding_border);

// The content box's available space: the margin box's, less margins,
// padding and border; a known size is definite.
[[nodiscard]] Size<AvailableSpace> inner_available(const LayoutRequest& request,
                                                   const OptSize& known, Size<float> padding_border,
                                                   Size<float> margins);
[[nodiscard]] Size<float> margin_sum(const BoxStyle& style, std::optional<float> parent_width);

[[nodiscard]] inline bool is_scroll_container(const BoxStyle& s) {
  return s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
}

}  // namespace flexgrid::box
