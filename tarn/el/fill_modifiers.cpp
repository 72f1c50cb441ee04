/*
 * Modifiers for an element's fills, opacity and hover or press looks, written to be chained on a
 * temporary. They return a reference to the same element, so nothing is moved until the caller
 * builds another El from the result. The hover and press fills go to the decor record but also
 * switch on hover tracking in the visual one.
 */
#include <optional>
#include <string>
#include <utility>

#include "tarn/el/el.h"

namespace tarn {

El&& El::hover_fill(Color c) && {
  decor_mut().hover_fill = c;
  visual_mut().hover_tracking = 1;
  return std::move(*this);
}

El&& El::press_fill(Color c) && {
  decor_mut().press_fill = c;
  visual_mut().hover_tracking = 1;
  return std::move(*this);
}

El&& El::hover_group(std::string group, bool marks_group) && {
  std::optional<base::Rc<HoverStyle>>& slot = visual_mut().hover_style;
  // Works on a copy and puts a new Rc in the slot, so an element sharing the old HoverStyle keeps
  // its group, while the other hover settings carry over here.
  HoverStyle style = slot ? **slot : HoverStyle{};
  style.group = base::Rc<std::string>::make(std::move(group));
  style.group_marker = marks_group ? 1 : 0;
  slot = base::Rc<HoverStyle>::make(std::move(style));
  visual_mut().hover_tracking = 1;
  return std::move(*this);
}

El&& El::opacity(float value) && {
  aux_factor = value;
  return std::move(*this);
}

El&& El::state_opacity(float rest, float active) && {
  visual_mut().state_opacity = std::array<float, 2>{rest, active};
  return std::move(*this);
}

El&& El::opacity_group() && {
  visual_mut().opacity_group = 1;
  return std::move(*this);
}

El&& El::press_wash(Color c) && {
  visual_mut().press_wash = c;
  return std::move(*this);
}

El&& El::shaded_when_stuck(float distance) && {
  visual_mut().stuck_shade = distance;
  return std::move(*this);
}

El&& El::clear_text_options() && {
  if (!text || (semantics && (*semantics)->edit_field)) return std::move(*this);
  TextSpec& t = text_mut();
  t.wrap = 1;
  t.layout_option = 0;
  t.line_option = 0;
  return std::move(*this);
}

}  // namespace tarn
