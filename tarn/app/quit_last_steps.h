#pragma once

#include <functional>

namespace tarn {

// The end of every quit that reaches the end of the event loop: what the
// process holds outside itself is given back (the readiness file, the tray
// icons, launches that came during the quit), the application starts again
// when the quit asked for it, "quit.last" is marked, `final_step` runs and
// the process ends through quit_end. Never returns.
[[noreturn]] void quit_last_steps(const std::function<void()>& final_step);

}  // namespace tarn
