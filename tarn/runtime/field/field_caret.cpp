#include "tarn/runtime/field/field_caret.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// A single-line field's text moves left as its caret runs past the right
// edge; the offset comes back in device pixels at the node's scale.
float scroll_offset(const RetainedNode& node, const EditBuffer& buffer, float left, float right,
                    float scale, float device_scale, FieldScrollMemory& scroll) {
  if (!buffer.single_line()) return 0.0f;
  const auto* layout = std::get_if<TextLayout>(&*node.measured_text);
  if (layout == nullptr) return 0.0f;
  const float visible = (right - left) / std::max(scale, 0.0001f);
  return scroll.update(node.path, buffer, (*node.text)->text, **layout, device_scale, visible) *
         scale;
}

}  // namespace

std::optional<FieldCaretRect> field_caret_rect(const RetainedNode& node, const Vec4& edges,
                                               float scale, float device_scale,
                                               FieldScrollMemory& scroll) {
  if (!node.semantics || !(*node.semantics)->edit_field || !node.text || !node.measured_text)
    return std::nullopt;
  const EditBuffer& buffer = (*node.semantics)->edit_field->display_buffer;
  if (!buffer.focused) return std::nullopt;
  const float k = scale * device_scale;
  const float left = edges.x + node.insets[0] * k;
  const float right = edges.z - node.insets[2] * k;
  const float top = edges.y + node.insets[1] * k;
  const float bar = std::max(std::round(kCaretWidth * device_scale), 1.0f);
  const CaretRect caret = paragraphs_caret_rect(
      text_ref_of(*node.measured_text), caret_display_offset(buffer, (*node.text)->text), false, bar);
  const float shift = scroll_offset(node, buffer, left, right, scale, device_scale, scroll);
  const float x = left + static_cast<float>(caret.x0) * scale - shift;
  const float line_top = top + static_cast<float>(caret.y0) * scale;
  const float line = static_cast<float>(caret.y1 - caret.y0) * scale;
  const float width = std::max(bar * scale, 1.0f);
  return FieldCaretRect{
      .draw = {x, line_top + 0.1f * line, width, 0.8f * line},
      .input_area = {x / device_scale, line_top / device_scale, width / device_scale,
                     line / device_scale},
  };
}

}  // namespace tarn
