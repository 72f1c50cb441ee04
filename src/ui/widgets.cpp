#include "src/ui/widgets.h"

#include "src/ui/scroll_bar_state.h"
#include "tarn-layout/packed_style.h"

namespace morvex {
namespace {

using tarn::Dimension;
using tarn::El;

// flexgrid's direction codes in the packed style's low bits, and its
// centre keyword of align-items and justify-content.
constexpr std::uint8_t kRowDirection = 0;
constexpr std::uint8_t kColumnDirection = 1;
constexpr std::uint8_t kCenter = 5;

El with_direction(std::uint8_t direction) {
  El e;
  e.style.flex_bits = static_cast<std::uint8_t>((e.style.flex_bits & ~3u) | direction);
  return e;
}

}  // namespace

// The chrome's rows centre their items across.
El row() {
  El e = with_direction(kRowDirection);
  e.style.align_items = kCenter;
  return e;
}

El column() {
  return with_direction(kColumnDirection);
}

El button_face(const AppPalette& palette, std::string id, std::string_view label, bool danger) {
  tarn::Color fill = danger ? palette[21] : palette[7];
  tarn::Color ink = danger ? palette[9] : palette[3];
  return row()
      .key(std::move(id))
      .label(label)
      .height(Dimension::points(30.0f))
      .padding_left(12.0f)
      .padding_right(12.0f)
      .background(fill)
      .radius(8.0f)
      .child(tarn::el::text(label).color(ink).text_style({0, 13.0f, 500.0f}));
}

El status_dot(tarn::Color color) {
  return El{}
      .width(Dimension::points(8.0f))
      .height(Dimension::points(8.0f))
      .radius(4.0f)
      .background(color);
}

El view_title(const AppPalette& palette, std::string_view text) {
  return tarn::el::text(text).key("title").color(palette[3]).text_style({0, 20.0f, 600.0f});
}

El screen_column(const AppPalette& palette, std::string key, std::string_view title) {
  return column()
      .key(std::move(key))
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .padding_left(24.0f)
      .padding_right(24.0f)
      .gap(12.0f, 12.0f)
      .child(view_title(palette, title));
}

El dialog_panel(const AppPalette& palette, std::string key, std::string_view title) {
  El panel = column()
                 .key(std::move(key))
                 .role("dialog")
                 .label(title)
                 .width(Dimension::points(420.0f))
                 .padding_left(20.0f)
                 .padding_right(20.0f)
                 .background(palette[1])
                 .radius(12.0f)
                 .child(view_title(palette, title));
  El scrim = row();
  scrim.style.justify_content = kCenter;
  return std::move(scrim)
      .key("scrim")
      .inset(Dimension::points(0.0f), Dimension::points(0.0f), Dimension::points(0.0f),
             Dimension::points(0.0f))
      .background(palette[12])
      .child(std::move(panel));
}

El scroll_thumb(const ScrollBarState& bar, const AppPalette& palette, std::string thumb_id,
                std::string_view scroller_id) {
  tarn::Rect at = bar.thumb.get();
  return El{}
      .key(std::move(thumb_id))
      .label(scroller_id)
      .absolute_at(at.x, at.y)
      .width(Dimension::points(at.width))
      .height(Dimension::points(at.height))
      .radius(5.0f)
      .background(palette[7]);
}

}  // namespace morvex
