#pragma once

// A press in a text field, and the drag steps after it: focus, then the
// caret or the selection under the pointer.

#include <string_view>

#include "tarn-core/shape.h"

namespace tarn {

class AppHooks;
struct InputCx;
struct HandlerCx;

// `window` is the pointer in logical window units. A press focuses the
// field and places the caret, selects a word on a double click and the
// paragraph on a triple click; a drag step moves the selection's head.
// False when the field left the tree or lost its buffer, when a drag's
// field no longer holds focus, or when nothing moved.
bool field_press(const InputCx& in, AppHooks& hooks, std::string_view path, Point window,
                 HandlerCx& cx);

}  // namespace tarn
