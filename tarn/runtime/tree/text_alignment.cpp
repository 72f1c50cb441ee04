/*
 * Computes the x at which a text's block starts. `aligned_text_start` takes the block's width and
 * direction from the measured text, scales and rounds the width, and hands both to `align_block`.
 */
#include "tarn/runtime/tree/text_alignment.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tarn {
namespace {

struct BlockShape {
  float width = 0.0f;  // device pixels at zoom 1
  bool rtl = false;
};

// A paragraph list runs in its first paragraph's direction.
BlockShape block_shape(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured))
    return {(*layout)->width, (*layout)->rtl};
  const ParagraphList& list = *std::get<SharedParagraphs>(measured);
  const bool rtl = !list.paragraphs.empty() && list.paragraphs.front().direction == 1;
  return {list.layout_width(), rtl};
}

}  // namespace

float align_block(TextAlign align, bool rtl, float width, float left, float right) {
  const float free = right - left - width;
  // Overflow ignores the alignment: a width of 120 between 0 and 100 starts at 0, or at -20 when
  // `rtl`.
  if (free < 0.0f) return rtl ? right - width : left;
  switch (align) {
    case TextAlign::Center:
      return left + free / 2.0f;
    case TextAlign::End:
      return rtl ? left : right - width;
    case TextAlign::Start:
      break;
  }
  return rtl ? right - width : left;
}

float aligned_text_start(const RetainedNode& node, float left, float right, float zoom) {
  if (!node.text || !node.measured_text || (*node.text)->wrap != 0) return left;
  const BlockShape block = block_shape(*node.measured_text);
  // Lines are measured on a 1/64-pixel grid.
  const float width = std::max(0.0f, std::ceil((block.width * zoom - 0.001f) * 64.0f)) / 64.0f;
  // Taking off 0.001 before rounding up absorbs tiny excesses: at zoom 1 a width of 10.0005
  // becomes 10, while 10.01 becomes 10.015625.
  return align_block((*node.text)->align, block.rtl, width, left, right);
}

}  // namespace tarn
