#pragma once

#include <variant>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// Whether the node shows text the commit laid out at its final width, as
// paint draws it: what selection rectangles, carets and text entries read.
[[nodiscard]] inline bool has_laid_out_text(const RetainedNode& node) {
  return node.text && node.measured_text;
}

// The laid-out text as the paragraph queries take it.
[[nodiscard]] inline TextRef text_ref_of(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured)) return {nullptr, layout->get()};
  return {std::get<SharedParagraphs>(measured).get(), nullptr};
}

}  // namespace tarn
