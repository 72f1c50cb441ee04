#pragma once

// Runs an element's bound handlers the way input dispatch does, with the
// application state.

#include <gtest/gtest.h>

#include "src/app/app_state.h"
#include "tarn/el/el.h"
#include "tarn/states/handler_cx.h"

namespace morvex::app_testing {

inline tarn::HandlerCx press(const tarn::El& e, AppState& state) {
  tarn::HandlerCx cx;
  if (!e.handlers || !(*e.handlers)->on_press) {
    ADD_FAILURE() << "no press handler on " << e.key_text.value_or("-");
    return cx;
  }
  (**(*e.handlers)->on_press)(tarn::StatesView::of(state), cx);
  return cx;
}

inline tarn::HandlerCx drag(const tarn::El& e, AppState& state, tarn::DragRecord& record) {
  tarn::HandlerCx cx;
  if (!e.handlers || !(*e.handlers)->on_drag) {
    ADD_FAILURE() << "no drag handler on " << e.key_text.value_or("-");
    return cx;
  }
  (**(*e.handlers)->on_drag)(tarn::StatesView::of(state), record, cx);
  return cx;
}

inline void step(const tarn::El& e, AppState& state, std::int32_t steps) {
  if (!e.semantics || !(*e.semantics)->behaviour || !(*(*e.semantics)->behaviour)->on_step) {
    ADD_FAILURE() << "no step handler on " << e.key_text.value_or("-");
    return;
  }
  (**(*(*e.semantics)->behaviour)->on_step)(tarn::StatesView::of(state), steps);
}

inline void dismiss(const tarn::El& e, AppState& state) {
  tarn::HandlerCx cx;
  if (!e.handlers || !(*e.handlers)->dismiss) {
    ADD_FAILURE() << "no dismiss handler on " << e.key_text.value_or("-");
    return;
  }
  (**(*e.handlers)->dismiss)(tarn::StatesView::of(state), cx);
}

}  // namespace morvex::app_testing
