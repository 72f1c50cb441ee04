/*
 * Sets an element's pointer and drop options in its handler record, with the less common ones in
 * records nested inside it, and hands the same element back from the modifiers for chaining.
 */
#include "tarn/el/el.h"

namespace tarn {

El&& El::drag_out_threshold(float distance) && {
  handlers_mut().drag_out_threshold = distance;
  return std::move(*this);
}

DropHandlers& El::drop_slots() {
  std::optional<DropHandlers>& drop = handlers_mut().rare_mut().drop;
  // Made on first use and then kept, so a later drop modifier adds to the slots already filled.
  if (!drop) drop.emplace();
  return *drop;
}

El&& El::drop_filter(std::function<bool(const std::filesystem::path&)> filter) && {
  // The shared box lets record equality compare filters by address, as closures have no equality
  // of their own.
  drop_slots().drop_filter =
      base::Rc<std::function<bool(const std::filesystem::path&)>>::make(std::move(filter));
  return std::move(*this);
}

El&& El::press_on_down() && {
  handlers_mut().press_on_down = 1;
  return std::move(*this);
}

El&& El::drag_on_touch() && {
  handlers_mut().touch_drag = 1;
  return std::move(*this);
}

El&& El::press_value(float value) && {
  handlers_mut().press_value = value;
  return std::move(*this);
}

El&& El::extra_buttons(std::uint8_t mask) && {
  pointer_extras_mut().buttons = mask;
  return std::move(*this);
}

El&& El::cursor(CursorRequest request) && {
  handlers_mut().rare_mut().cursor = std::move(request);
  return std::move(*this);
}

}  // namespace tarn
