#pragma once

// Presses of the buttons other than the primary one, which the host's
// primary entry takes: a secondary or middle press is held until its
// release, and a release over the element it went down on is its event.

#include <cstdint>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/states/pointer_button.h"

namespace tarn {

struct ButtonsCx;
struct FocusState;
struct QueuedInput;
struct ScrollServices;

// True when the press found an element that takes it; the primary button
// is not this entry's. A secondary press hides the focus ring; a middle
// press off every element may autoscroll a container of `scroll`.
bool handle_button_press(const ButtonsCx& in, const ScrollServices& scroll, FocusState& focus_state,
                         Point p, PointerButton button, std::uint16_t button_id);
// True when the release queued the press's event.
bool handle_button_release(const ButtonsCx& in, std::vector<QueuedInput>& queue, Point p,
                           PointerButton button);

}  // namespace tarn
