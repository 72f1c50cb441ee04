#pragma once

// The frame's service of the scroll requests handlers made: reveals,
// scrolls to the end, pages and scrolls to offsets or to an element, run
// after the commit so that they see the tree and the maxima they name.

namespace tarn {

class AppView;
class Runtime;
struct HandlerCx;

// Serves and empties the context's four scroll request lists, in the
// order reveals, ends, pages, scroll-tos. Requests jump when the context
// is urgent (levels 1 to 3) or motion must land at once; names that
// resolve to nothing are dropped. A frame without requests returns at once.
void scroll_pass(Runtime& rt, AppView& view, HandlerCx& cx);

}  // namespace tarn
