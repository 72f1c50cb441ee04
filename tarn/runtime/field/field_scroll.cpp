/*
 * Shifts a focused single-line field's text sideways so that its caret stays in view.
 * settle_field_shift works out the inner width and hands the caret to the memory, which feeds the
 * last shift into single_line_scroll and stores the result. Shifts are stored in logical pixels
 * and computed in device pixels without the zoom, which is multiplied in last.
 */
#include "tarn/runtime/field/field_scroll.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/field/field_caret.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

float single_line_scroll(float previous, float caret_x, const textlayout::Layout& layout,
                         float scale, float visible_width) {
  const float w = std::round(kCaretWidth * scale);
  const float width = layout.width;
  float x = caret_x;
  float sign = 1.0f;
  // Right-to-left text is measured from its right edge, and the sign makes the result negative
  // again.
  if (layout.rtl) {
    x = width - x;
    sign = -1.0f;
  }
  float s = previous * scale * sign;
  // The last shift stays while the bar fits. At scale 2 the bar is 3 pixels, so in a long text a
  // caret at 150 and a visible width of 100 turn a shift of 0 into 53.
  if (x - s > visible_width - w) s = x - visible_width + w;
  s = std::min(s, x);
  // Both std::min and std::clamp let a NaN in s through, and it would then be remembered for later
  // frames.
  if (std::isnan(s)) s = x;
  return std::clamp(s, 0.0f, std::max(0.0f, width + w - visible_width)) * sign;
}

float FieldScrollMemory::update(std::string_view path, const LaidCaret* caret,
                                const textlayout::Layout& layout, float scale,
                                float visible_width) {
  auto it = shifts_.find(path);
  if (caret == nullptr) {
    if (it != shifts_.end()) shifts_.erase(it);
    return 0.0f;
  }
  if (it == shifts_.end()) it = shifts_.emplace(std::string(path), 0.0f).first;
  const float shift = single_line_scroll(it->second, caret->scroll_x, layout, scale, visible_width);
  it->second = shift / scale;
  return shift;
}

float settle_field_shift(const RetainedNode& node, const LaidCaret* caret, const Vec4& edges,
                         float zoom, float scale, FieldScrollMemory& memory) {
  if (!node.semantics || !(*node.semantics)->edit_field || !node.text || !node.measured_text)
    return 0.0f;
  const EditBuffer& buffer = (*node.semantics)->edit_field->display_buffer;
  const auto* layout = std::get_if<TextLayout>(&*node.measured_text);
  if (!buffer.single_line() || layout == nullptr) return 0.0f;
  const float k = zoom * scale;
  const float left = edges.x + node.insets[0] * k;
  const float right = edges.z - node.insets[2] * k;
  const float visible = (right - left) / std::max(zoom, 0.0001f);
  return memory.update(node.path, buffer.focused ? caret : nullptr, **layout, scale, visible) *
         zoom;
}

}  // namespace tarn
