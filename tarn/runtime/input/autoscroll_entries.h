#pragma once

// Where the input entries and the frame step meet the middle-button
// autoscroll: each offers its event first and drops what it swallows.

#include <cstdint>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/input/autoscroll.h"

namespace tarn {

struct AutoscrollCx;
struct AutoscrollRecord;
struct HitCx;
struct ScrollServices;

// A button went down; true when the running autoscroll swallows it.
bool autoscroll_takes_press(AutoscrollRecord& autoscroll, AutoscrollButton button);
// A button came up; true when it is swallowed.
bool autoscroll_takes_release(AutoscrollRecord& autoscroll, AutoscrollButton button);
// A middle press no element takes starts the autoscroll over the
// containers that scroll at the point, as the last paint placed them;
// true when it started.
bool autoscroll_middle_press(const HitCx& hit, const ScrollServices& scroll,
                             AutoscrollRecord& autoscroll, Point p);
// The pointer moved to `p` at the clock `now`; a wake the autoscroll
// asks for joins the runtime's wake times.
void autoscroll_pointer_moved(AutoscrollRecord& autoscroll, Point p, double now,
                              std::vector<double>& deadlines);
void autoscroll_cancel(AutoscrollRecord& autoscroll);

// The frame's step of a running autoscroll at the frame clock `now`; true
// while it wants frames.
bool autoscroll_frame_step(const AutoscrollCx& in, double now);

}  // namespace tarn
