#pragma once

// The display's refresh, for timing pictures: X11 reports no vertical
// blanks, so the window host hands over its monitor's refresh period and
// the instant of its latest present, and the player aims at the grid
// they make.

#include <chrono>
#include <optional>

namespace tarn {

struct VblankTiming {
  std::chrono::steady_clock::time_point refreshed_at;
  std::chrono::steady_clock::time_point vblank;
  std::optional<std::chrono::nanoseconds> period;
};

// A period outside 2..100 ms is refused and the last good value stays; a
// refresh of 0 Hz counts as 60 Hz, as the host paces. Taken at most once a
// second.
void hand_vblank_timing(double refresh_hertz, std::chrono::steady_clock::time_point present);

[[nodiscard]] VblankTiming vblank_timing();

// The first vblank at or after t + 2 ms; t itself while no period is known.
[[nodiscard]] std::chrono::steady_clock::time_point next_vblank_after(
    std::chrono::steady_clock::time_point t);

// Whether an application window runs: players then follow real time.
void set_live_window(bool live);
[[nodiscard]] bool live_window();

}  // namespace tarn
