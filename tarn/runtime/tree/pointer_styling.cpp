/*
 * Derives a node's pointer states from its decor and visual records, and `takes_pointer_styling`
 * joins them with the handlers' press value and the group test.
 */
#include "tarn/runtime/tree/pointer_styling.h"

namespace tarn {

Styling styling_of(const RetainedNode& node) {
  Styling s;
  if (node.decor) {
    s.hover = (*node.decor)->hover_fill.a > 0.0f;
    s.press = (*node.decor)->press_fill.a > 0.0f;
  }
  if (node.visual && (*node.visual)->hover_style) {
    const HoverStyle& style = **(*node.visual)->hover_style;
    s.hover = s.hover || style.hover_strength > 0.0f;
    // A press colour counts even at zero press strength, whereas a fill counts only with alpha
    // above zero.
    s.press = s.press || style.press_strength > 0.0f || style.press_color.has_value();
  }
  return s;
}

const HoverStyle* hover_style_of(const RetainedNode& node) {
  return node.visual && (*node.visual)->hover_style ? &**(*node.visual)->hover_style : nullptr;
}

bool marks_group(const RetainedNode& node) {
  const HoverStyle* style = hover_style_of(node);
  return style != nullptr && style->group_marker == 1 && style->group;
}

bool takes_pointer_styling(const RetainedNode& node) {
  const Styling s = styling_of(node);
  return s.hover || s.press || node.handler_slots().press_value.has_value() || marks_group(node);
}

}  // namespace tarn
