/*
 * Converts between a text's layout coordinates and the box its element occupies.
 * text_content_origin gives the text's start; text_local_point subtracts it from a point, and
 * caret_box adds it to the laid-out caret. Both allow for a single-line field's sideways shift,
 * but text_local_point takes the last recorded one while caret_box derives a new one from it.
 */
#include "tarn/runtime/field/caret.h"

#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn/runtime/field/field_caret.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/text_alignment.h"

namespace tarn {
namespace {

// A line without height is this many font sizes high.
constexpr float kFallbackLine = 1.25f;

const EditField* edit_field_of(const RetainedNode& node) {
  if (!node.semantics || !(*node.semantics)->edit_field || !has_laid_out_text(node)) return nullptr;
  return &*(*node.semantics)->edit_field;
}

// How far a single-line field's text is moved left, points: the shift the
// editing code derives from the last one for the caret as it is now.
float sideways_shift(const RetainedNode& node, const EditBuffer& buffer, const LaidCaret& caret,
                     float visible, float scale, const FieldScrollMemory& scroll) {
  if (!buffer.single_line()) return 0.0f;
  const auto* layout = std::get_if<TextLayout>(&*node.measured_text);
  if (layout == nullptr) return 0.0f;
  // The scroll computation works in device pixels, so the visible width is scaled up going in and
  // the result is brought back to points.
  return single_line_scroll(scroll.last(node.path), caret.scroll_x, **layout, scale,
                            visible * scale) /
         scale;
}

}  // namespace

Point text_content_origin(const RetainedNode& node, const WindowBox& box, float s, float scale) {
  // Alignment is worked out in device pixels and divided back afterwards; a box at 10 with inset
  // 4, `s` 1 and scale 2 has its left edge at 28. The vertical start needs no alignment and stays
  // in points.
  const float left = (box[0] + node.insets[0] * s) * scale;
  const float right = (box[2] - node.insets[2] * s) * scale;
  return Point{aligned_text_start(node, left, right, s) / scale, box[1] + node.insets[1] * s};
}

bool shows_caret(const RetainedNode& node) {
  const EditField* field = edit_field_of(node);
  return field != nullptr && field->display_buffer.focused;
}

std::optional<Point> text_local_point(const RetainedNode& node, Point local, float scale,
                                      const FieldScrollMemory& scroll) {
  const EditField* field = edit_field_of(node);
  if (field == nullptr) return std::nullopt;
  const float shift = field->display_buffer.single_line() ? scroll.last(node.path) : 0.0f;
  const Point origin =
      text_content_origin(node, {0.0f, 0.0f, node.size.x, node.size.y}, 1.0f, scale);
  // The text was drawn `shift` further left, so the shift is added back: x 20 with origin 8 and
  // shift 30 falls at 42 in the layout.
  return Point{local.x - origin.x + shift, local.y - origin.y};
}

std::optional<CaretBox> caret_box(const RetainedNode& node, const WindowBox& box, float scale,
                                  const FieldScrollMemory& scroll) {
  if (!shows_caret(node)) return std::nullopt;
  const std::optional<LaidCaret> placed = scroll.caret(node, scale);
  if (!placed) return std::nullopt;
  const EditBuffer& buffer = (*node.semantics)->edit_field->display_buffer;
  const TextSpec& spec = **node.text;
  const float left = box[0] + node.insets[0];
  const float right = box[2] - node.insets[2];
  const float x = text_content_origin(node, box, 1.0f, scale).x -
                  sideways_shift(node, buffer, *placed, right - left, scale, scroll);
  const CaretRect& caret = placed->at;
  // The laid-out caret is in device pixels, hence the division by the scale here and in the
  // result.
  const auto laid = static_cast<float>(caret.y1 - caret.y0) / scale;
  float height = laid;
  // Also true for NaN. With no line height set, a font size of 16 gives a caret 1.25 * 16 = 20
  // high.
  if (!(laid > 0.0f))
    height =
        spec.style.line_height > 0.0f ? spec.style.line_height : kFallbackLine * spec.style.size;
  return CaretBox{static_cast<float>(caret.x0) / scale + x,
                  static_cast<float>(caret.y0) / scale + box[1] + node.insets[1], kCaretWidth,
                  height};
}

}  // namespace tarn
