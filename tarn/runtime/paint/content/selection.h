#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/runtime/paint/content/content_cx.h"

namespace tarn {

struct TextSpec;

// The colours a text's selection is drawn in: the highlight behind it and,
// when the text asks for one, the colour its selected glyphs take.
struct SelectionColors {
  Color highlight;
  std::optional<Color> selected_text;
};

// By the text's colour set and whether the window has the focus; a text
// that sets none takes the theme's highlight and keeps its glyph colours.
[[nodiscard]] SelectionColors selection_colors(const TextSpec& spec, bool window_focused);

// The highlight text marks are drawn in: the focused one.
[[nodiscard]] Color mark_color(const TextSpec& spec);

// The first entry of `ranges` for `node`; later ones for the same node are
// not drawn.
[[nodiscard]] const NodeTextRange* first_range_of(std::span<const NodeTextRange> ranges,
                                                  std::uint64_t node);

}  // namespace tarn
