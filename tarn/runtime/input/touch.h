#pragma once

// A touch screen's contacts, as the window host delivers them: the runtime
// follows one contact at a time and turns it into what the pointer code
// understands. A tap is a primary press and release; a touch that travels
// farther than the slop follows as a pointer drag; a cancelled touch
// presses nothing.

#include <cstdint>

#include "tarn-core/shape.h"

namespace tarn {

struct PointerCx;
struct TouchTrack;

// As the window system reports a contact: a cancelled contact is not an
// ended one.
enum class TouchPhase : std::uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };

// One event of contact `contact` at `p` (window logical units) at `time`
// (seconds); events of any other contact are ignored until the followed
// one ends.
void handle_touch(const PointerCx& cx, TouchTrack& track, std::uint64_t contact, TouchPhase phase,
                  Point p, double time);

}  // namespace tarn
