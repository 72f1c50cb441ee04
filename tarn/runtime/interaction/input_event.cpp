/*
 * Decides by the event's kind alone, so its contents and the window's state play no part.
 */
#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

bool runs_without_window(const InputEvent& event) {
  return holds_one_of<input::WindowFocus, input::KeyboardState, input::FileDrop, input::Key,
                      input::KeyUp, input::DialogResult>(event);
}

}  // namespace tarn
