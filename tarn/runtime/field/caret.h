#pragma once

// Where the caret of an edited text stands in the window, and where a
// window point falls inside a text element's layout: the geometry the
// scroll pass, the pointer code and the frame's caret tracking share.

#include <array>
#include <optional>
#include <string>

#include "tarn-core/shape.h"

namespace tarn {

class FieldScrollMemory;
struct RetainedNode;

// x0, y0, x1, y1 of a box in window points.
using WindowBox = std::array<float, 4>;
// x, y, width, height in window points.
using CaretBox = std::array<float, 4>;

// The caret the last frame found: the first field in tree order that shows
// one, by element path.
struct TrackedCaret {
  std::string path;
  CaretBox rect{};

  friend bool operator==(const TrackedCaret&, const TrackedCaret&) = default;
};

// The runtime's caret record.
struct CaretRecord {
  std::optional<TrackedCaret> tracked;
  // The focused field's edit step ran since the last frame: the frame's
  // last scroll pass keeps its caret in view.
  bool edited = false;
};

// Where the text's first line starts in `box` (window points) at the
// element's scale `s` in a window of `scale` device pixels a point: past
// the padding, across by the text's alignment.
[[nodiscard]] Point text_content_origin(const RetainedNode& node, const WindowBox& box, float s,
                                        float scale);

// A point in the element's own untransformed units (`local`, from its
// top-left corner) in the layout coordinates of a field's text, points
// from the text's start: past the padding and the alignment, and moved
// with a single-line field's sideways shift (`scroll`). None for a node
// that is no laid-out text field.
[[nodiscard]] std::optional<Point> text_local_point(const RetainedNode& node, Point local,
                                                    float scale, const FieldScrollMemory& scroll);

// The caret of a field that shows one, laid out as `box`, in a window of
// `scale` device pixels a point: 1.5 points wide and a line high, moved with
// a single-line field's sideways shift. None when the field shows no caret
// or its text is not laid out.
[[nodiscard]] std::optional<CaretBox> caret_box(const RetainedNode& node, const WindowBox& box,
                                                float scale, const FieldScrollMemory& scroll);

// Whether the node is a field that shows a caret.
[[nodiscard]] bool shows_caret(const RetainedNode& node);

}  // namespace tarn
