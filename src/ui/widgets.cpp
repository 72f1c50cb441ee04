#include "src/ui/widgets.h"

#include "src/palette.h"

namespace morvex {

using tarn::Dimension;
using tarn::El;

El view_title(const AppPalette& palette, std::string_view text) {
  return tarn::el::text(text)
      .key("title")
      .color(palette[Swatch::text])
      .text_style({0, 20.0f, 600.0f});
}

El screen_column(const AppPalette& palette, std::string key, std::string_view title) {
  return El{}
      .column()
      .key(std::move(key))
      .width(Dimension::percent(1.0f))
      .flex(1.0f)
      .min_height(Dimension::points(0.0f))
      .padding_left(24.0f)
      .padding_right(24.0f)
      .gap(12.0f, 12.0f)
      .child(view_title(palette, title));
}

}  // namespace morvex
