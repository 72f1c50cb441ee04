#pragma once

#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/sticky.h"

namespace tarn {

// The window's scrolling: each container's state, the requests waiting for
// a painted rectangle to settle against, and the stuck children.
struct ScrollServices {
  ScrollTable states;
  ScrollRequestBook requests;
  StickyState sticky;
};

}  // namespace tarn
