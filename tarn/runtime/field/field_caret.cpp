#include "tarn/runtime/field/field_caret.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/text_alignment.h"

namespace tarn {
namespace {

// The input method's stroke at a caret, logical pixels at zoom 1.
constexpr float kImeStroke = 2.0f;
// A line without height is this many font sizes high.
constexpr float kFallbackLineHeight = 1.25f;

// The part of the composition the input method converts now, in offsets
// of its text: the first selected clause, else its highlighted cursor.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ime_target(const Composition& c) {
  const std::uint64_t length = c.text.size();
  for (const CompositionClause& clause : c.clauses)
    if (clause.selected != 0 && clause.end <= length) return std::pair(clause.start, clause.end);
  if (c.cursor && c.cursor->first != c.cursor->second && c.cursor->second <= length)
    return c.cursor;
  return std::nullopt;
}

// The line's height in device pixels at the zoom: the laid-out caret's,
// else the text's own line height, else a multiple of its font size.
float line_height(const CaretRect& caret, const TextSpec& spec, float zoom, float scale) {
  const auto laid = static_cast<float>(caret.y1 - caret.y0);
  if (laid > 0.0f) return laid * zoom;
  const float points = spec.style.line_height > 0.0f ? spec.style.line_height
                                                     : kFallbackLineHeight * spec.style.size;
  return points * scale * zoom;
}

struct Origin {
  float x = 0.0f;  // the line start, device pixels
  float top = 0.0f;
};

// Where the input method's windows go, logical units: over the clause it
// converts when that lies on one line, else a stroke at the caret.
Vec4 input_area(const RetainedNode& node, const EditBuffer& buffer, Origin line,
                const CaretRect& caret, float height, float zoom, float scale) {
  const TextRef layout = text_ref_of(*node.measured_text);
  const float x = line.x + static_cast<float>(caret.x0) * zoom;
  const float y = line.top + static_cast<float>(caret.y0) * zoom;
  const auto target = buffer.composition ? ime_target(*buffer.composition) : std::nullopt;
  if (!target) return {x / scale, y / scale, kImeStroke * zoom, height / scale};
  const std::string_view displayed = (*node.text)->text;
  const std::uint64_t start = composition_start(buffer, displayed);
  const auto place = [&](std::uint64_t at) {
    return paragraphs_caret_rect(layout, std::min<std::uint64_t>(start + at, displayed.size()),
                                 buffer.caret_upstream, 0.0f);
  };
  const CaretRect from = place(target->first);
  const CaretRect to = place(target->second);
  const float from_x = line.x + static_cast<float>(from.x0) * zoom;
  const float from_y = line.top + static_cast<float>(from.y0) * zoom;
  const bool one_line = std::abs(to.y0 - from.y0) < 0.5 && to.x0 > from.x0;
  const float width =
      one_line ? zoom * static_cast<float>(to.x0 - from.x0) / scale : kImeStroke * zoom;
  return {from_x / scale, from_y / scale, width, height / scale};
}

// The buffer of a field being edited whose text is laid out, else none.
const EditBuffer* edited_buffer(const RetainedNode& node) {
  if (!node.semantics || !(*node.semantics)->edit_field || !node.text || !node.measured_text)
    return nullptr;
  const EditBuffer& buffer = (*node.semantics)->edit_field->display_buffer;
  return buffer.focused ? &buffer : nullptr;
}

LaidCaret caret_at(const MeasuredText& measured, std::uint64_t offset, bool upstream, float scale) {
  const TextRef layout = text_ref_of(measured);
  LaidCaret caret{.at = paragraphs_caret_rect(layout, offset, upstream, kCaretWidth * scale)};
  caret.scroll_x = static_cast<float>(caret.at.x0);
  // An empty text's caret stands by its width from the end; an upstream
  // one may stand elsewhere than the downstream caret the shift follows.
  const auto* single = std::get_if<TextLayout>(&measured);
  if (upstream || (single != nullptr && (*single)->lines.empty()))
    caret.scroll_x = static_cast<float>(
        paragraphs_caret_rect(layout, offset, false, std::round(kCaretWidth * scale)).x0);
  return caret;
}

const void* layout_address(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured)) return layout->get();
  return std::get<SharedParagraphs>(measured).get();
}

}  // namespace

std::optional<LaidCaret> CaretPlacement::place(const RetainedNode& node, float scale) {
  const EditBuffer* buffer = edited_buffer(node);
  if (buffer == nullptr) return std::nullopt;
  const MeasuredText& measured = *node.measured_text;
  const std::uint64_t offset = caret_display_offset(*buffer, (*node.text)->text);
  const void* layout = layout_address(measured);
  if (layout == layout_ && offset == offset_ && buffer->caret_upstream == upstream_ &&
      std::bit_cast<std::uint32_t>(scale) == std::bit_cast<std::uint32_t>(scale_))
    return caret_;
  caret_ = caret_at(measured, offset, buffer->caret_upstream, scale);
  layout_ = layout;
  if (const auto* single = std::get_if<TextLayout>(&measured)) {
    pin_ = single->downgrade();
  } else {
    pin_ = std::get<SharedParagraphs>(measured).downgrade();
  }
  offset_ = offset;
  upstream_ = buffer->caret_upstream;
  scale_ = scale;
  return caret_;
}

std::optional<FieldCaretRect> field_caret_rect(const RetainedNode& node,
                                               const std::optional<LaidCaret>& laid,
                                               const Vec4& edges, float zoom, float scale,
                                               bool snap, float shift) {
  if (!laid) return std::nullopt;
  const EditBuffer& buffer = (*node.semantics)->edit_field->display_buffer;
  const float k = zoom * scale;
  const float left = edges.x + node.insets[0] * k;
  const float right = edges.z - node.insets[2] * k;
  const Origin line{aligned_text_start(node, left, right, zoom) - shift,
                    edges.y + node.insets[1] * k};
  const CaretRect& caret = laid->at;
  const float height = line_height(caret, **node.text, zoom, scale);
  const float origin_x = line.x + static_cast<float>(caret.x0) * zoom;
  const float origin_y = line.top + static_cast<float>(caret.y0) * zoom;
  float x = origin_x;
  float width = kCaretWidth * scale * zoom;
  // An unzoomed caret stays on the pixel grid the box's text is drawn on.
  if (std::abs(zoom - 1.0f) <= 0.00001f) {
    const float fraction = edges.x - std::round(edges.x);
    const float f = snap && std::abs(fraction) >= 1.0f / 64.0f ? fraction : 0.0f;
    x = std::round(origin_x - f) + f;
    width = std::round(kCaretWidth * scale);
  }
  return FieldCaretRect{
      .draw = {x, origin_y + 0.1f * height, std::max(width, 1.0f), 0.8f * height},
      .input_area = input_area(node, buffer, line, caret, height, zoom, scale),
  };
}

}  // namespace tarn
