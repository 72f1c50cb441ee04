#pragma once

// The window's input-method reports as the runtime takes them: queued in
// order with the rest of the input, for the focused text field.

#include "platform/wsys/events.h"
#include "tarn/runtime/interaction/ime.h"

namespace tarn {

class Runtime;

// The report in the runtime's terms; a cursor past 32-bit offsets is
// clamped.
[[nodiscard]] ImeEvent runtime_ime_event(const wsys::ImeEvent& event);

// Queues the report and keeps the runtime's copy of the composition with
// it.
void queue_ime_event(Runtime& runtime, ImeEvent event);

// The window lost the focus: an open composition is taken back, not
// committed. False when none was open.
bool cancel_ime_composition(Runtime& runtime);

}  // namespace tarn
