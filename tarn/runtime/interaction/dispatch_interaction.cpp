#include "tarn/runtime/runtime.h"

namespace tarn {

// The interaction trace is off in this build, so dispatch costs nothing
// beyond the input dispatch itself.
bool Runtime::dispatch_interaction(AppHooks& hooks, const InputEvent& event, HandlerCx& frame_cx) {
  return dispatch_input_event(hooks, event, frame_cx);
}

}  // namespace tarn
