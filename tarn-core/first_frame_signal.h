#pragma once
// The moment the process's first frame is shown: work that the first
// frame does not need waits for it, so that it neither takes the cores
// nor holds the locks the window's start needs.
#include <chrono>

namespace tarn {

// Called by the window host once its first frame is on the screen and the
// window reported ready.
void signal_first_frame_shown();

// Waits until the first frame is shown, at most `limit` (a window may
// start hidden, or never be made); whether it was shown.
[[nodiscard]] bool wait_for_first_frame_shown(std::chrono::milliseconds limit);

}  // namespace tarn
