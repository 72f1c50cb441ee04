#include "tarn/runtime/field/field_scroll.h"

#include <algorithm>
#include <cmath>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/field/field_caret.h"

namespace tarn {

float single_line_scroll(float previous, const EditBuffer& buffer, std::string_view displayed,
                         const textlayout::Layout& layout, float scale, float visible_width) {
  const float w = std::round(kCaretWidth * scale);
  const float width = layout.width;
  const CaretRect caret =
      paragraphs_caret_rect({nullptr, &layout}, caret_display_offset(buffer, displayed), false, w);
  float x = static_cast<float>(caret.x0);
  float sign = 1.0f;
  if (layout.rtl) {
    x = width - x;
    sign = -1.0f;
  }
  float s = previous * scale * sign;
  if (x - s > visible_width - w) s = x - visible_width + w;
  s = std::min(s, x);
  if (std::isnan(s)) s = x;
  return std::clamp(s, 0.0f, std::max(0.0f, width + w - visible_width)) * sign;
}

float FieldScrollMemory::update(const std::string& path, const EditBuffer& buffer,
                                std::string_view displayed, const textlayout::Layout& layout,
                                float scale, float visible_width) {
  if (!buffer.focused) {
    shifts_.erase(path);
    return 0.0f;
  }
  auto [it, added] = shifts_.try_emplace(path, 0.0f);
  const float shift =
      single_line_scroll(it->second, buffer, displayed, layout, scale, visible_width);
  it->second = shift / scale;
  return shift;
}

}  // namespace tarn
