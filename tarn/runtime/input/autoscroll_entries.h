#pragma once

// Where the input entries and the frame step meet the middle-button
// autoscroll: each offers its event first and drops what it swallows.

#include <cstdint>

#include "tarn-core/shape.h"
#include "tarn/runtime/input/autoscroll.h"

namespace tarn {

struct AutoscrollCx;
struct AutoscrollRecord;

// A button went down; true when the running autoscroll swallows it.
bool autoscroll_takes_press(AutoscrollRecord& autoscroll, AutoscrollButton button);
// A button came up; true when it is swallowed.
bool autoscroll_takes_release(AutoscrollRecord& autoscroll, AutoscrollButton button);
// A middle press no element takes starts the autoscroll over the
// containers that scroll at the point; true when it started.
bool autoscroll_middle_press(const AutoscrollCx& in, Point p);
void autoscroll_pointer_moved(const AutoscrollCx& in, Point p);
void autoscroll_cancel(AutoscrollRecord& autoscroll);

// The frame's step of a running autoscroll at the frame clock `now`; true
// while it wants frames.
bool autoscroll_frame_step(const AutoscrollCx& in, double now);

}  // namespace tarn
