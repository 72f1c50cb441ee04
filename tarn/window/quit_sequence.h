#pragma once

#include <cstdint>
#include <vector>

namespace tarn {

// The process-wide order of a quit, in least form until the app runner's
// quit owns it: which steps the loop carries out for each event it
// reports. Events: 0 quit requested, 1 the session ends, 2 the quit hooks
// ran, 3 the loop was asked to exit, 4 a session end was cancelled.
enum class QuitStep : std::uint8_t { RunQuitHooks = 0, EndLoop = 1, Relaunch = 2 };

[[nodiscard]] std::vector<QuitStep> quit_sequence_advance(std::uint8_t event, bool relaunch);
// 2 while no quit runs, 0 or 1 while its hooks are not done, above 2 later.
[[nodiscard]] std::uint8_t quit_sequence_phase();

}  // namespace tarn
