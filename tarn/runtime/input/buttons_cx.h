#pragma once

// The records a press or release of a button other than the primary one
// reads: the element under the point as the last paint placed it, the
// links of its text, the held press in the pointer record and the
// autoscroll a middle press starts and a release may end.

#include "tarn/runtime/input/stage_queries.h"

namespace tarn {

struct AutoscrollRecord;
struct PointerInput;

struct ButtonsCx {
  HitCx hit;
  LinksCx links;
  PointerInput& pointer;
  AutoscrollRecord& autoscroll;
};

}  // namespace tarn
