#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn-text/style/text_style.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

// Where a text's selection boxes go: the layout's origin in device pixels,
// its scale, the highlight colour as a record stores it and the clip. The
// boxes' corners are rounded by twice the corner unit (points).
struct SelectionPlacement {
  Point origin;
  float scale = 1.0f;
  Vec4 fill;
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
  float corner_unit = 0.0f;
};

// How the boxes of one range join what the list already holds: apart, or
// merged into an earlier box of the same colour on the same line, so that
// a selection over several texts of one line reads as one box.
enum class HighlightJoin : std::uint8_t { Apart, Merged };

// One box per line rectangle of the layout's range [start, end) of shown
// bytes, edges rounded to device pixels.
void push_highlight_rects(std::vector<Instance>& list, TextRef layout, std::uint64_t start,
                          std::uint64_t end, const SelectionPlacement& placement);
// The same, each line joined into a recent box of the same colour, clip
// and corners on its line when the gap between them is small.
void push_merged_highlight(std::vector<Instance>& list, TextRef layout, std::uint64_t start,
                           std::uint64_t end, const SelectionPlacement& placement);

// Appends one box per visual line part of the selected bytes [start, end)
// of `text`, edges on whole device pixels; line breaks (CR and LF) get
// none. `elision` is the byte range of `text` the layout shows as a
// three-byte marker. A range that is reversed or does not start and end on
// character boundaries appends nothing.
void push_selection_rects(DisplayList& list, TextRef layout, std::string_view text,
                          std::uint64_t start, std::uint64_t end, std::optional<ByteSpan> elision,
                          const SelectionPlacement& placement,
                          HighlightJoin join = HighlightJoin::Apart);

}  // namespace tarn
