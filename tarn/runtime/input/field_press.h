#pragma once

// A press in a text field, and the drag steps after it: focus, then the
// caret or the selection under the pointer.

#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

class AppHooks;
struct FocusCx;
struct HandlerCx;

// The event's point is the pointer in logical window units. A press
// focuses the field and places the caret, selects a word on a double click
// and the paragraph on a triple click, or with Shift moves the selection's
// head; a drag step moves the selection's head. False when the field left the tree or lost its
// buffer, when a drag's field no longer holds focus, or when nothing moved.
bool field_press(const FocusCx& in, AppHooks& hooks, const input::FieldPress& event, HandlerCx& cx);

}  // namespace tarn
