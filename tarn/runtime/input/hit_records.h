#pragma once

#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/hit_queries.h"

namespace tarn {

// The hit-test records of anything that holds the tree, paint, motion,
// modal and metrics records under those names, and the virtual lists when
// it holds them: the runtime and every stage's context lend them alike.
template <class Records>
[[nodiscard]] HitCx hit_records_of(const Records& r) {
  HitCx cx{r.tree, r.paint, r.motion, r.modal, r.metrics.scale_factor};
  if constexpr (requires { r.lists; }) cx.lists = &r.lists;
  return cx;
}

}  // namespace tarn
