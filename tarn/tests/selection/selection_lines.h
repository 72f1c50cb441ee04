#pragma once

#include <string_view>

#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/laid_out_text.h"

namespace tarn::test {

// The window y of the middle of line `n` (from 1) of the text keyed `key`,
// read from its layout; 0 when no such text is laid out.
inline float text_line_middle(const Runtime& rt, std::string_view key, int n) {
  for (const RetainedNode& node : rt.tree.nodes) {
    if (node.key != key || !node.measured_text) continue;
    const std::string_view text = (*node.text)->text;
    std::size_t at = 0;
    for (int i = 1; i < n; ++i)
      at = text.find('\n', at) + 1;
    const CaretRect caret = paragraphs_caret_rect(text_ref_of(*node.measured_text), at, false, 1);
    return node.laid_rect[1] + node.insets[1] +
           static_cast<float>(caret.y0 + caret.y1) / 2.0f / rt.metrics.scale_factor;
  }
  return 0.0f;
}

}  // namespace tarn::test
