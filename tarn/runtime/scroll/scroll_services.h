#pragma once

#include "tarn/runtime/scroll/container_children.h"
#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/sticky.h"

namespace tarn {

// The window's scrolling: each container's state, the requests waiting for
// a painted rectangle to settle against, the stuck children and who each
// container's children are.
struct ScrollServices {
  ScrollTable states;
  ScrollRequestBook requests;
  StickyState sticky;
  ContainerChildren children;
};

}  // namespace tarn
