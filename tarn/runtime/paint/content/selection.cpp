#include "tarn/runtime/paint/content/selection.h"

#include "tarn/el/text_queries.h"

namespace tarn {

namespace {

// A text's colour set (see `TextColors`): its tag says whether the text
// chose its selection colours, the first two entries are the focused and
// unfocused highlights and the next two the selected-text colours; bit 0
// of the word gives the unfocused window its selected-text colour.
constexpr std::uint8_t kWithSelectedText = 1;

Color color_of(const SpanColor& c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

SelectionColors selection_colors(const TextSpec& spec, bool window_focused) {
  const TextColors colors = default_text_colors(spec);
  const bool own = spec.extras && (*spec.extras)->color_override;
  if (!own) return {color_of(colors.colors[0]), std::nullopt};
  if (window_focused) {
    std::optional<Color> text;
    if (colors.tag == kWithSelectedText) text = color_of(colors.colors[2]);
    return {color_of(colors.colors[0]), text};
  }
  std::optional<Color> text;
  if ((colors.word & 1) != 0) text = color_of(colors.colors[3]);
  return {color_of(colors.colors[1]), text};
}

Color mark_color(const TextSpec& spec) {
  return color_of(default_text_colors(spec).colors[0]);
}

const NodeTextRange* first_range_of(std::span<const NodeTextRange> ranges, std::uint64_t node) {
  for (const NodeTextRange& r : ranges) {
    if (r.node == node) return &r;
  }
  return nullptr;
}

}  // namespace tarn
