#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tarn/memo/key_hash.h"
#include "tarn/runtime/field/field_caret.h"

namespace textlayout {
struct Layout;
}

namespace tarn {

struct RetainedNode;
struct Vec4;

// How far a single-line field's text is shifted sideways so that its caret
// stays in view, in device pixels; negative for right-to-left text.
// `previous` is the last shift in logical pixels, `caret_x` the downstream
// caret's x in the layout (`LaidCaret::scroll_x`), `visible_width` the
// field's inner width in device pixels.
[[nodiscard]] float single_line_scroll(float previous, float caret_x,
                                       const textlayout::Layout& layout, float scale,
                                       float visible_width);

// The shifts of single-line fields, by node path, kept while a field has
// the focus: an unfocused field shows the start of its text, and focusing
// it again starts from there.
class FieldScrollMemory {
 public:
  // The shift to apply now, in device pixels, for the field's caret (none
  // while it is not being edited); remembers it.
  float update(std::string_view path, const LaidCaret* caret, const textlayout::Layout& layout,
               float scale, float visible_width);
  [[nodiscard]] bool holds(std::string_view path) const { return shifts_.contains(path); }
  // The shift last applied, logical pixels; 0 for a field that has none.
  [[nodiscard]] float last(std::string_view path) const {
    const auto it = shifts_.find(path);
    return it == shifts_.end() ? 0.0f : it->second;
  }
  // The caret of the field `node` the shift follows and paint draws, as
  // `CaretPlacement` places it, kept between the stages that ask.
  [[nodiscard]] std::optional<LaidCaret> caret(const RetainedNode& node, float scale) const {
    return caret_.place(node, scale);
  }

 private:
  // Logical pixels; looked up by a node's path without a copy of it.
  std::unordered_map<std::string, float, KeyPathHash, std::equal_to<>> shifts_;
  // A memo: a placement gives the same caret however often it is asked, so
  // asking through a const memory changes nothing that memory shows.
  mutable CaretPlacement caret_;
};

// A single-line field's shift for this frame, device pixels at `zoom`, for
// the field `node` with the caret `caret` (none while it is not being
// edited) drawn inside `edges` (device pixels) in a window of
// `scale` device pixels a logical one; 0 for any other node. The walk
// settles it once a frame, before the field's caret and text are placed
// by it, and an unfocused field forgets its shift here.
[[nodiscard]] float settle_field_shift(const RetainedNode& node, const LaidCaret* caret,
                                       const Vec4& edges, float zoom, float scale,
                                       FieldScrollMemory& memory);

}  // namespace tarn
