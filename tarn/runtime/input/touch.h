#pragma once

// A touch screen's contacts, as the window host delivers them: the runtime
// follows one contact at a time and turns it into what the pointer and
// scroll code understand. A tap is a primary press and release; a touch
// that travels farther than the slop becomes a pointer drag of an element
// that drags, else a pan of the scroll container under it, which flings
// when the finger lifts while moving; a touch held still becomes a
// secondary press (the long press, which the frame step runs). A
// cancelled touch presses nothing.

#include <cstdint>

#include "tarn-core/shape.h"

namespace tarn {

struct AutoscrollRecord;
struct PointerRouteCx;

// As the window system reports a contact: a cancelled contact is not an
// ended one.
enum class TouchPhase : std::uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };

// One event of contact `contact` at `p` (window logical units) at `time`
// (seconds); events of any other contact are ignored until the followed
// one ends. `shift`: Shift as the keyboard last reported it, with which a
// tap on a field extends its selection.
void handle_touch(const PointerRouteCx& in, std::uint64_t contact, TouchPhase phase, Point p,
                  double time, bool shift);

// The frame step's part: a touch still undecided at its deadline on the
// runtime clock becomes a secondary press and release at its start point.
// True when it did.
bool touch_long_press(const PointerRouteCx& in, AutoscrollRecord& autoscroll);

}  // namespace tarn
