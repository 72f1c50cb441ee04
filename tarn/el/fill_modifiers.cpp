#include <utility>

#include "tarn/el/el.h"

namespace tarn {

El El::hover_fill(Color c) && {
  decor_mut().hover_fill = c;
  visual_mut().hover_tracking = 1;
  return std::move(*this);
}

El El::press_fill(Color c) && {
  decor_mut().press_fill = c;
  visual_mut().hover_tracking = 1;
  return std::move(*this);
}

El El::opacity(float value) && {
  aux_factor = value;
  return std::move(*this);
}

El El::clear_text_options() && {
  if (!text || (semantics && (*semantics)->edit_field)) return std::move(*this);
  TextSpec& t = text_mut();
  t.wrap = 1;
  t.layout_option = 0;
  t.line_option = 0;
  return std::move(*this);
}

}  // namespace tarn
