/*
 * Picks one glyph's colour by letting each stronger source overwrite the weaker ones before it, so
 * the order of the steps is the precedence.
 */
#include "tarn/runtime/paint/content/glyph_colors.h"

#include "tarn/runtime/paint/content/links.h"

namespace tarn {

namespace {

bool covers(std::uint64_t start, std::uint64_t end, std::uint64_t offset) {
  return start <= offset && offset < end;
}

}  // namespace

Color glyph_item_color(const GlyphColorRules& rules, std::span<const TextSpan> runs,
                       std::uint16_t run, std::uint64_t offset) {
  Color color = rules.content;
  // Run 1 reads runs[0]; the first test keeps 0 from wrapping below the array.
  if (run >= 1 && run <= runs.size()) {
    if (const auto& c = runs[run - 1].color) color = {c->r, c->g, c->b, c->a};
  }
  if (rules.selected && covers(rules.selected->start, rules.selected->end, offset))
    color = rules.selected->color;
  for (auto it = rules.span_colors.rbegin(); it != rules.span_colors.rend(); ++it) {
    if (covers(it->start, it->end, offset)) {
      color = it->color;
      break;
    }
  }
  // A covering link without a text colour is passed over, so a later one can still decide.
  for (const LinkPaint& link : rules.links) {
    if (link.text_color && covers(link.start, link.end, offset)) {
      color = *link.text_color;
      break;
    }
  }
  return color;
}

}  // namespace tarn
