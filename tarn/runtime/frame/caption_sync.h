#pragma once

#include <optional>

#include "tarn-core/shape.h"
#include "tarn/runtime/window_link/caption_state.h"

namespace tarn {

class Runtime;
struct PointerState;

// What the native window says of its caption.
struct NativeCaption {
  bool maximised = false;
  bool minimise_box = true;
  bool maximise_box = true;
  // A full-screen window shows no caption: no buttons, and its top edge
  // does not move it.
  bool full_caption = true;
};

// The caption buttons' state as the runtime's hover and press show it: a
// press on a button is over it or away from it, else the button hovered.
[[nodiscard]] CaptionButtonState caption_pointer_state(const PointerState& pointer);

// Mirrors the caption of a window that draws one `caption_height` high
// (none: the window has the system's) into the runtime and marks it dirty
// when anything changed; true then.
bool sync_caption_metrics(Runtime& rt, std::optional<float> caption_height, NativeCaption native);

// Whether a primary press at `p` (logical) moves the window: it lies in the
// caption strip of a window that shows one, left of the caption buttons,
// where no element takes the pointer.
[[nodiscard]] bool press_moves_window(const Runtime& rt, Point p);

}  // namespace tarn
