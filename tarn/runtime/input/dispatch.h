#pragma once

// Delivering one input event to the handlers it names: each runs with a
// handler context of its own, which the frame's context absorbs after.

#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

class AppHooks;
struct HandlerCx;
struct DispatchEntryCx;

// True when the event was delivered and its handler answered true; a
// named handler that changed the state marks the commit dirty instead.
bool dispatch_input_event(const DispatchEntryCx& in, AppHooks& hooks, InputEvent event,
                          HandlerCx& frame_cx);
// The input dispatch as the frame step calls it for each queued event.
bool dispatch_interaction(const DispatchEntryCx& in, AppHooks& hooks, const InputEvent& event,
                          HandlerCx& frame_cx);

}  // namespace tarn
