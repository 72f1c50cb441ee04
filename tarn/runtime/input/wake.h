#pragma once

// The runtime's next wake for pointer work.

#include <vector>

namespace tarn {

struct PointerInput;

// While the hover hint machine (the tooltip's timer) waits out its wait for
// a target, the time it shows it joins the runtime's sorted wake times, once, unless
// `clock` has reached it.
void schedule_wake(const PointerInput& pointer, double clock, std::vector<double>& deadlines);

}  // namespace tarn
