#pragma once

// The frame's service of the scroll requests handlers made: reveals,
// scrolls to the end, pages and scrolls to offsets or to an element, run
// after the commit so that they see the tree and the maxima they name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tarn/runtime/scroll/scroll_cx.h"

namespace tarn {

class FieldScrollMemory;
class VirtualListTable;
struct HandlerCx;

// What the scroll pass works on: the scroll records, the virtual lists, and
// the commit that builds the view again once a list's window moved.
struct ScrollPassCx {
  ScrollCx records;
  VirtualListTable& lists;
  // Builds and commits the view on a fresh context of this urgency for the
  // lists' new windows; what its handlers ask is dropped.
  std::function<void(std::uint8_t urgency)> commit_moved_lists;
  // The focused element, whose caret the pass keeps in view, and the
  // sideways shifts of single-line fields.
  const std::optional<std::string>& focused_path;
  const FieldScrollMemory& field_scroll;
};

// Serves and empties the context's four scroll request lists, in the
// order reveals, ends, pages, scroll-tos; with `caret` (the focused field
// was edited) the caret is brought into view before the scrolls. Requests
// jump when the context is urgent (levels 1 to 3) or motion must land at
// once; names that resolve to nothing are dropped. A frame without
// requests or caret returns at once.
void scroll_pass(const ScrollPassCx& pass, HandlerCx& cx, bool caret);

}  // namespace tarn
