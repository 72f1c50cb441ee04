/*
 * Modifiers for an element's size, spacing, flex and scroll settings. The style is either compact,
 * with keywords packed into bits, or boxed as a full flexgrid style, and a change must go to the
 * form in use. restyle() makes that choice for the packed keywords, and rewrite_full() unpacks,
 * edits and repacks the whole style. The scroll modifiers also write the semantics record, where a
 * later call replaces an earlier one.
 */
#include <bit>
#include <cstdint>
#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

// Through the engine's full style, keeping the snap-basis mark.
template <class Write>
void rewrite_full(PackedStyle& style, Write write) {
  // The mark is read before unpacking and set again after packing, because assigning the packed
  // result replaces the whole style, justify_content included.
  const bool snap = style.snap_basis();
  flexgrid::FullStyle full = unpack_layout_style(style);
  write(full);
  style = pack_layout_style(std::move(full));
  if (snap) style.justify_content |= PackedStyle::kSnapBasis;
}

// The properties the compact style keeps as bits are written there while
// the style is compact; a boxed style takes them through its box.
template <class Compact, class Write>
void restyle(PackedStyle& style, Compact compact, Write write) {
  // Both callables must set the same property to the same value, since just one of them runs.
  if (style.boxed == nullptr) {
    compact(style);
    return;
  }
  rewrite_full(style, write);
}

// The direction sits in the two lowest bits; the rest of the byte, with the overflow bits in its
// upper half, is kept.
void set_direction_bits(PackedStyle& s, flexgrid::FlexDirection d) {
  s.flex_bits = static_cast<std::uint8_t>((s.flex_bits & ~3u) | static_cast<std::uint8_t>(d));
}

flexgrid::ItemAlign item_keyword(CrossAlign align) {
  switch (align) {
    case CrossAlign::Start:
      return flexgrid::ItemAlign::FlexStart;
    case CrossAlign::Center:
      return flexgrid::ItemAlign::Center;
    case CrossAlign::End:
      return flexgrid::ItemAlign::FlexEnd;
    case CrossAlign::Stretch:
      // Stretch leaves the switch and ends as Normal, as would a value outside the enumeration.
      break;
  }
  return flexgrid::ItemAlign::Normal;
}

flexgrid::ContentAlign content_keyword(MainAlign align) {
  switch (align) {
    case MainAlign::Center:
      return flexgrid::ContentAlign::Center;
    case MainAlign::End:
      return flexgrid::ContentAlign::FlexEnd;
    case MainAlign::SpaceBetween:
      return flexgrid::ContentAlign::SpaceBetween;
    case MainAlign::Start:
      break;
  }
  return flexgrid::ContentAlign::FlexStart;
}

}  // namespace

El&& El::max_width(Dimension d) && {
  style.set_max_width(d);
  return std::move(*this);
}

El&& El::aspect_ratio(float width_over_height) && {
  style.set_aspect_ratio(width_over_height);
  return std::move(*this);
}

El&& El::padding(float points) && {
  style.set_padding(Dimension::points(points));
  return std::move(*this);
}

El&& El::padding_top(float points) && {
  style.set_padding_top(points);
  return std::move(*this);
}

El&& El::padding_bottom(float points) && {
  style.set_padding_bottom(points);
  return std::move(*this);
}

El&& El::margin_left(float points) && {
  style.set_margin_left(points);
  return std::move(*this);
}

El&& El::margin_right(float points) && {
  style.set_margin_right(points);
  return std::move(*this);
}

El&& El::margin_top(float points) && {
  style.set_margin_top(points);
  return std::move(*this);
}

El&& El::margin_bottom(float points) && {
  style.set_margin_bottom(points);
  return std::move(*this);
}

// A factor goes into the compact form only if its lower 16 bits are zero. 1.0 is 0x3F800000 and is
// kept as 0x3F80 with nothing lost; 0.1 is 0x3DCCCCCD, would lose its low bits, and so goes
// through the full style.
El&& El::grow(float factor) && {
  // The compact style keeps the upper half of the factor's bits.
  const auto bits = std::bit_cast<std::uint32_t>(factor);
  const auto write = [&](flexgrid::FullStyle& s) { s.flex_grow = factor; };
  if ((bits & 0xFFFFu) != 0) {
    rewrite_full(style, write);
  } else {
    restyle(
        style, [&](PackedStyle& s) { s.flex_grow = static_cast<std::uint16_t>(bits >> 16); },
        write);
  }
  return std::move(*this);
}

El&& El::row() && {
  constexpr auto kRow = flexgrid::FlexDirection::Row;
  restyle(
      style, [](PackedStyle& s) { set_direction_bits(s, kRow); },
      [](flexgrid::FullStyle& s) { s.flex_direction = kRow; });
  return std::move(*this);
}

El&& El::column() && {
  constexpr auto kColumn = flexgrid::FlexDirection::Column;
  restyle(
      style, [](PackedStyle& s) { set_direction_bits(s, kColumn); },
      [](flexgrid::FullStyle& s) { s.flex_direction = kColumn; });
  return std::move(*this);
}

El&& El::align_items(CrossAlign align) && {
  const flexgrid::ItemAlign keyword = item_keyword(align);
  restyle(
      style, [&](PackedStyle& s) { s.align_items = static_cast<std::uint8_t>(keyword); },
      [&](flexgrid::FullStyle& s) {
        s.align_items = {flexgrid::OverflowPosition::None, keyword};
      });
  return std::move(*this);
}

// In the compact form the keyword shares its byte with the snap-basis mark, which has to survive
// the write; in the boxed form rewrite_full() takes care of it.
El&& El::justify_content(MainAlign align) && {
  const flexgrid::ContentAlign keyword = content_keyword(align);
  restyle(
      style,
      [&](PackedStyle& s) {
        s.justify_content = static_cast<std::uint8_t>(
            (s.justify_content & PackedStyle::kSnapBasis) | static_cast<std::uint8_t>(keyword));
      },
      [&](flexgrid::FullStyle& s) {
        s.justify_content = {flexgrid::OverflowPosition::None, keyword};
      });
  return std::move(*this);
}

namespace {

// A scroll container clips its content on both axes and scrolls it along
// the ones it names.
void set_scroll_overflow(PackedStyle& style, flexgrid::Overflow x, flexgrid::Overflow y) {
  restyle(
      style,
      [&](PackedStyle& s) {
        // Keeps the low four bits, then puts x in bits 4 and 5 and y in bits 6 and 7, so both axes
        // are replaced at once. For instance, 0x05 with x as 2 and y as 1 becomes 0x65.
        s.flex_bits =
            static_cast<std::uint8_t>((s.flex_bits & 0x0Fu) | (static_cast<std::uint8_t>(x) << 4) |
                                      (static_cast<std::uint8_t>(y) << 6));
      },
      [&](flexgrid::FullStyle& s) {
        s.overflow_x = x;
        s.overflow_y = y;
      });
}

}  // namespace

// Sets the scroll setting to Scrolls, so stick_to_end() has to be chained after it to last.
// Following it with scroll_horizontal() replaces the axis and both overflows instead of adding a
// second direction.
El&& El::scroll_vertical() && {
  set_scroll_overflow(style, flexgrid::Overflow::Hidden, flexgrid::Overflow::Scroll);
  semantics_mut().scroll = ScrollSetting::Scrolls;
  semantics_mut().scroll_axes = ScrollAxes::Vertical;
  semantics_mut().exposes_scroll_state = true;
  return std::move(*this);
}

// Changes the scroll setting alone; the overflow and the axis come from scroll_vertical() or
// scroll_horizontal().
El&& El::stick_to_end() && {
  semantics_mut().scroll = ScrollSetting::FollowsEnd;
  return std::move(*this);
}

El&& El::scroll_horizontal() && {
  set_scroll_overflow(style, flexgrid::Overflow::Scroll, flexgrid::Overflow::Hidden);
  semantics_mut().scroll = ScrollSetting::Scrolls;
  semantics_mut().scroll_axes = ScrollAxes::Horizontal;
  semantics_mut().exposes_scroll_state = true;
  return std::move(*this);
}

El&& El::scroll_anchoring() && {
  semantics_mut().anchoring = 1;
  return std::move(*this);
}

}  // namespace tarn
