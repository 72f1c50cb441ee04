/*
 * Builds a view's title from borrowed characters, so they must outlive the element.
 */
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

}  // namespace morvex
