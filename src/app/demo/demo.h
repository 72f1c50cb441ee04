#pragma once

// The built-in data of the demo mode: two finished games, a game in
// progress and a sample review. The sample review reads MV_DEMO_VIDEO (a
// video to play), MV_DEMO_PLAY (play at once) and MV_DEMO_TRACKS (the
// comma-separated audio tracks of the sample game).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/audio_settings.h"
#include "src/clips.h"
#include "src/game_summary.h"
#include "src/process.h"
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

// A clip without a file, `hours` old, of `size` bytes.
ClipEntry demo_clip_entry(std::string title, std::int64_t hours, std::uint64_t size);

// The leading timelines, the two demo games once per index of [first, end),
// then the trailing timelines, each summarised as a history row.
std::vector<HistoryEntry> demo_history_rows(std::span<const Timeline> leading, std::size_t first,
                                            std::size_t end, std::span<const Timeline> trailing);

// The leading clips, three demo clips per index of [first, end) ("page-i-clip",
// "baron-i", "drake-i", i hours old), then the trailing clips.
std::vector<ClipEntry> demo_clip_entries(std::span<const ClipEntry> leading, std::size_t first,
                                         std::size_t end, std::span<const ClipEntry> trailing);

// Fills `running` from the demo sources: only Discord runs.
void demo_running_processes(const std::vector<AudioSource>& sources, ScanResult& running);

}  // namespace morvex
