#include "platform/flexgrid/box.h"

namespace flexgrid::box {

namespace {

// Negative paddings and borders are invalid (CSS Box Model 3 §4, CSS
// Backgrounds 3 §4.3) and count as 0.
Rect<float> non_negative_sides(const Rect<Length>& r, std::optional<float> width) {
  // Most boxes have no border and many no padding: four zero lengths are
  // read as one comparison each, not resolved side by side.
  constexpr std::uint64_t kZero = Length::points(0.0f).bits();
  if (r.left.bits() == kZero && r.right.bits() == kZero && r.top.bits() == kZero &&
      r.bottom.bits() == kZero)
    return {};
  auto side = [&](Length l) {
    float v = l.kind() == Length::Points ? l.value() : resolve_or_zero(l, width);
    return v > 0 ? v : 0.0f;
  };
  return {side(r.left), side(r.right), side(r.top), side(r.bottom)};
}

}  // namespace

Insets resolve_insets(const BoxStyle& style, std::optional<float> parent_width) {
  Insets in{non_negative_sides(style.padding, parent_width),
            non_negative_sides(style.border, parent_width),
            {}};
  // A scroll container keeps room for its scrollbars (CSS Overflow 3 §3).
  if (style.overflow_y == Overflow::Scroll) in.gutter.width = style.scrollbar_width;
  if (style.overflow_x == Overflow::Scroll) in.gutter.height = style.scrollbar_width;
  in.padding.right += in.gutter.width;
  in.padding.bottom += in.gutter.height;
  return in;
}

namespace {

std::optional<float> border_box(Length l, std::optional<float> basis, BoxSizing sizing, float pb) {
  std::optional<float> v = resolve(l, basis);
  if (v && sizing == BoxSizing::ContentBox) *v += pb;
  return v;
}

std::optional<float> times(std::optional<float> v, float f) {
  if (!v) return v;
  return *v * f;
}

// A minimum raised to the one transferred, which stays within the axis's
// own maximum.
std::optional<float> raise(std::optional<float> own, std::optional<float> transferred,
                           std::optional<float> own_max) {
  if (!transferred) return own;
  float t = own_max ? std::min(*transferred, *own_max) : *transferred;
  return own ? std::max(*own, t) : t;
}

std::optional<float> lower(std::optional<float> own, std::optional<float> transferred) {
  if (!transferred) return own;
  return own ? std::min(*own, *transferred) : *transferred;
}

// CSS Box Sizing 4 §5.1: with neither size given, the min and max sizes
// of each axis bound the other through the ratio.
void transfer_limits(Sizes& s, float ratio) {
  if (s.size.width || s.size.height) return;
  const Sizes given = s;
  s.min.width = raise(given.min.width, times(given.min.height, ratio), given.max.width);
  s.max.width = lower(given.max.width, times(given.max.height, ratio));
  s.min.height = raise(given.min.height, times(given.min.width, 1 / ratio), given.max.height);
  s.max.height = lower(given.max.height, times(given.max.width, 1 / ratio));
}

// A height the box takes from its width through its ratio, which its
// content may make taller: neither its own nor the caller's, with an
// automatic minimum, and not a scroll container, whose minimum is 0.
bool has_ratio_height(const BoxStyle& style, const LayoutRequest& request, const OwnBox& own) {
  return style.aspect_ratio && *style.aspect_ratio > 0 && own.known.height &&
         !request.known.height && request.sizing == SizingMode::Inherent &&
         !resolve(style.size.height, request.parent.height) && style.min_size.height.is_auto() &&
         !is_scroll_container(style);
}

Sizes given_sizes(const BoxStyle& style, OptSize parent, Size<float> pb) {
  auto size = [&](const Size<Length>& s) {
    return OptSize{border_box(s.width, parent.width, style.box_sizing, pb.width),
                   border_box(s.height, parent.height, style.box_sizing, pb.height)};
  };
  return Sizes{size(style.size), size(style.min_size), size(style.max_size)};
}

// The minimum of a border box is never below its padding and border.
void floor_minimum(Sizes& sizes, Size<float> pb) {
  sizes.min.width = std::max(sizes.min.width.value_or(0.0f), pb.width);
  sizes.min.height = std::max(sizes.min.height.value_or(0.0f), pb.height);
}

}  // namespace

Sizes resolve_sizes(const BoxStyle& style, OptSize parent, const Insets& insets) {
  Size<float> pb = insets.sizing_padding_border();
  Sizes out = given_sizes(style, parent, pb);
  // CSS Sizing 4 §5.1: a preferred aspect ratio transfers a definite size
  // to the other axis.
  if (style.aspect_ratio && *style.aspect_ratio > 0) {
    float r = *style.aspect_ratio;
    if (out.size.width && !out.size.height) out.size.height = *out.size.width / r;
    if (out.size.height && !out.size.width) out.size.width = *out.size.height * r;
    transfer_limits(out, r);
  }
  floor_minimum(out, pb);
  return out;
}

Sizes resolve_own_sizes(const BoxStyle& style, OptSize parent, const Insets& insets) {
  Size<float> pb = insets.sizing_padding_border();
  Sizes out = given_sizes(style, parent, pb);
  floor_minimum(out, pb);
  return out;
}

OptSize known_size(const Sizes& sizes, const LayoutRequest& request,
                   std::optional<float> aspect_ratio) {
  OptSize known = request.known;
  if (request.sizing == SizingMode::Content) return known;
  if (!known.width) known.width = clamp(sizes.size.width, sizes.min.width, sizes.max.width);
  if (!known.height) known.height = clamp(sizes.size.height, sizes.min.height, sizes.max.height);
  if (aspect_ratio && *aspect_ratio > 0) {
    if (known.width && !known.height) {
      known.height = clamp(*known.width / *aspect_ratio, sizes.min.height, sizes.max.height);
    } else if (known.height && !known.width) {
      known.width = clamp(*known.height * *aspect_ratio, sizes.min.width, sizes.max.width);
    }
  }
  return known;
}

OwnBox resolve_own_box(const BoxStyle& style, const LayoutRequest& request) {
  OwnBox own;
  own.insets = resolve_insets(style, request.parent.width);
  own.pb = sum(own.insets.padding_border());
  // Content sizing measures what the content asks for, without the box's
  // own size, minimum and maximum, so they are not resolved: only the
  // floor of padding and border bounds it, and only the caller's sizes
  // are known.
  if (request.sizing == SizingMode::Content) {
    Size<float> floor = own.insets.sizing_padding_border();
    own.sizes.min = {floor.width, floor.height};
    own.known = request.known;
    return own;
  }
  own.sizes = resolve_sizes(style, request.parent, own.insets);
  own.known = known_size(own.sizes, request, style.aspect_ratio);
  if (has_ratio_height(style, request, own)) {
    // CSS Sizing 4 §5.2: the automatic minimum height of a box with a
    // ratio is its content's, so the height from the ratio is only the
    // least the box takes.
    own.sizes.min.height = own.known.height;
    own.ratio_height = own.known.height;
    own.known.height.reset();
  }
  return own;
}

OptSize definite_inner(const LayoutRequest& request, const OptSize& known, Size<float> pb) {
  auto axis = [](std::optional<float> k, bool from_request, bool indefinite, float d) {
    return from_request && indefinite ? std::nullopt : minus(k, d);
  };
  return {
      axis(known.width, request.known.width.has_value(), request.indefinite.width, pb.width),
      axis(known.height, request.known.height.has_value(), request.indefinite.height, pb.height)};
}

Size<AvailableSpace> inner_available(const LayoutRequest& request, const OptSize& known,
                                     Size<float> pb, Size<float> margins) {
  auto axis = [&](std::optional<float> k, AvailableSpace a, float d, float m) {
    return k ? AvailableSpace::definite(std::max(*k - d, 0.0f)) : minus(a, d + m);
  };
  return {axis(known.width, request.available.width, pb.width, margins.width),
          axis(known.height, request.available.height, pb.height, margins.height)};
}

Size<float> margin_sum(const BoxStyle& style, std::optional<float> parent_width) {
  return sum(resolve_sides(style.margin, parent_width));
}

}  // namespace flexgrid::box
