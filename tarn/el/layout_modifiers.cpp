#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

// The properties the compact style keeps as bits go through the engine's
// full style, so that a boxed style takes them too; the snap-basis mark
// survives.
template <class Write>
void restyle(PackedStyle& style, Write write) {
  const bool snap = style.snap_basis();
  flexgrid::FullStyle full = unpack_layout_style(style);
  write(full);
  style = pack_layout_style(std::move(full));
  if (snap) style.justify_content |= PackedStyle::kSnapBasis;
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

El El::max_width(Dimension d) && {
  style.set_max_width(d);
  return std::move(*this);
}

El El::aspect_ratio(float width_over_height) && {
  style.set_aspect_ratio(width_over_height);
  return std::move(*this);
}

El El::padding(float points) && {
  style.set_padding(Dimension::points(points));
  return std::move(*this);
}

El El::padding_top(float points) && {
  style.set_padding_top(points);
  return std::move(*this);
}

El El::padding_bottom(float points) && {
  style.set_padding_bottom(points);
  return std::move(*this);
}

El El::margin_left(float points) && {
  style.set_margin_left(points);
  return std::move(*this);
}

El El::margin_right(float points) && {
  style.set_margin_right(points);
  return std::move(*this);
}

El El::margin_top(float points) && {
  style.set_margin_top(points);
  return std::move(*this);
}

El El::margin_bottom(float points) && {
  style.set_margin_bottom(points);
  return std::move(*this);
}

El El::grow(float factor) && {
  restyle(style, [&](flexgrid::FullStyle& s) { s.flex_grow = factor; });
  return std::move(*this);
}

El El::row() && {
  restyle(style, [](flexgrid::FullStyle& s) { s.flex_direction = flexgrid::FlexDirection::Row; });
  return std::move(*this);
}

El El::column() && {
  restyle(style,
          [](flexgrid::FullStyle& s) { s.flex_direction = flexgrid::FlexDirection::Column; });
  return std::move(*this);
}

El El::align_items(CrossAlign align) && {
  restyle(style, [&](flexgrid::FullStyle& s) { s.align_items.keyword = item_keyword(align); });
  return std::move(*this);
}

El El::justify_content(MainAlign align) && {
  restyle(style,
          [&](flexgrid::FullStyle& s) { s.justify_content.keyword = content_keyword(align); });
  return std::move(*this);
}

El El::scroll_vertical() && {
  restyle(style, [](flexgrid::FullStyle& s) {
    s.overflow_x = flexgrid::Overflow::Hidden;
    s.overflow_y = flexgrid::Overflow::Scroll;
  });
  semantics_mut().scroll = ScrollSetting::Scrolls;
  return std::move(*this);
}

}  // namespace tarn
