#pragma once

// A selection drag held near or past the top or bottom edge of the scroll
// container its text lies in scrolls the container, and the selection
// grows into what comes into view. The session machine decides when and
// how far; these stages give it the container's band and speed and carry
// its effects out on the runtime.

#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/selection/edge_scroll.h"

namespace tarn {

struct EdgeBandCx;
struct EdgeScrollCx;

// The container of the selection's text, and how fast a pointer at window
// y (points) asks it to scroll; not found away from its band's edges.
[[nodiscard]] EdgeScrollRequest selection_edge_scroll(const EdgeBandCx& in, float y);

void edge_scroll_effects_apply(const EdgeScrollCx& in,
                               const std::vector<EdgeScrollEffect>& effects);

// Runs one event and its effects; true when the selection changed.
bool edge_scroll_feed(const EdgeScrollCx& in, const EdgeScrollEvent& event);

// The pointer moved during a selection drag.
void edge_scroll_pointer_moved(const EdgeScrollCx& in, Point p);

// The frame step's turn: a due step scrolls; true while steps keep coming.
bool edge_scroll_frame_tick(const EdgeScrollCx& in);

// After layout and paint: a step's effects were applied, and a session
// blocked at the end of the content looks again in case it grew. True when
// the selection changed.
bool selection_edge_scroll_step(const EdgeScrollCx& in);

}  // namespace tarn
