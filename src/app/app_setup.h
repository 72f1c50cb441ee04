#pragma once

// The setup callback: once the event loop exists, everything that reports
// from another thread gets its wake callable, the first recorder requests
// are queued, and the tray icon starts.

#include <functional>

namespace morvex {

struct AppState;

void app_setup(AppState& state, std::function<void()> wake);

}  // namespace morvex
