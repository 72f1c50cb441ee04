#pragma once

// The records a press or release of a button other than the primary one
// reads: the element under the point as the last paint placed it, the
// links of its text, the containers a middle press may autoscroll, and the
// held press in the pointer record.

#include "tarn/runtime/input/stage_queries.h"

namespace tarn {

struct AutoscrollRecord;
struct PointerInput;
struct ScrollServices;

struct ButtonsCx {
  HitCx hit;
  LinksCx links;
  const ScrollServices& scroll;
  PointerInput& pointer;
  AutoscrollRecord& autoscroll;
};

template <class Records>
[[nodiscard]] ButtonsCx buttons_records_of(const Records& r) {
  return ButtonsCx{hit_records_of(r), link_records_of(r), r.scroll, r.pointer, r.autoscroll};
}

}  // namespace tarn
