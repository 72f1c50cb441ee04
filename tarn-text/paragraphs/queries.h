#pragma once

// Where text is: hit tests, carets, selection and range boxes, line moves
// and line boxes over a paragraph list or a single layout.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-text/paragraphs/isolates.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// A paragraph list, or a single layout when `list` is null.
struct TextRef {
  const ParagraphList* list = nullptr;
  const textlayout::Layout* layout = nullptr;
};

struct SelectionRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float baseline = 0;
  bool operator==(const SelectionRect&) const = default;
};

struct RangeBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LineBox {
  float top = 0;
  float bottom = 0;
  float baseline = 0;
  uint8_t ends_paragraph = 0;
  bool operator==(const LineBox&) const = default;
};

struct HitResult {
  bool found = false;
  uint64_t cluster_start = 0;  // valid when found
  uint64_t offset = 0;
  uint8_t upstream = 0;
};

struct CaretRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct VerticalMove {
  bool moved = false;
  uint64_t offset = 0;
  float goal_x = 0;
};

ParagraphView paragraphs_locate_offset(TextRef text, uint64_t offset);
HitResult paragraphs_hit_test(TextRef text, float x, float y);
CaretRect paragraphs_caret_rect(TextRef text, uint64_t offset, bool upstream, float caret_width);
std::vector<SelectionRect> paragraphs_selection_rects(TextRef text, uint64_t start, uint64_t end);
// The selection rectangles of one paragraph of a list, with the box of its
// selected line break.
std::vector<SelectionRect> paragraph_selection_rects(const ParagraphList& list, size_t index,
                                                     uint64_t start, uint64_t end);
std::vector<RangeBox> paragraphs_range_boxes(TextRef text, uint64_t start, uint64_t end);
uint64_t paragraphs_line_boundary(TextRef text, uint64_t offset, bool to_end);
VerticalMove paragraphs_vertical_move(TextRef text, uint64_t offset, bool down,
                                      std::optional<float> goal_x);
std::vector<LineBox> paragraphs_line_boxes(TextRef text, float default_line_height);

// Coloured spans as disjoint ranges in text order; later spans win.
std::vector<StyleRange> flatten_style_spans(std::span<const TextSpan> spans);

}  // namespace tarn
