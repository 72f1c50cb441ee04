#pragma once

// The built-in data of the demo mode: two finished games, a game in
// progress and a sample review. The sample review reads MV_DEMO_VIDEO (a
// video to play), MV_DEMO_PLAY (play at once) and MV_DEMO_TRACKS (the
// comma-separated audio tracks of the sample game).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/timeline.h"

namespace morvex {

inline constexpr std::string_view kDemoVideoVar = "MV_DEMO_VIDEO";
inline constexpr std::string_view kDemoPlayVar = "MV_DEMO_PLAY";
inline constexpr std::string_view kDemoTracksVar = "MV_DEMO_TRACKS";
inline constexpr std::string_view kDemoPauseAtVar = "MV_DEMO_PAUSE_AT";

struct DemoGame {
  std::string recording_id;
  std::int64_t hours_ago = 0;
  std::string champion;
  bool win = false;
  std::uint32_t kills = 0;
  std::uint32_t deaths = 0;
  std::uint32_t assists = 0;
  std::uint32_t minions = 0;
};

// One demo game of 1830 seconds that started `hours_ago` before `now`.
Timeline demo_timeline(UtcDateTime now, const DemoGame& game);

// "demo-1" (3 hours ago, a win) and "demo-2" (27 hours ago, a loss), both
// dated from one reading of the clock.
std::vector<Timeline> demo_timelines();

// An environment variable that is set and valid UTF-8.
std::optional<std::string> demo_env(std::string_view name);

}  // namespace morvex
