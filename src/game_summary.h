#pragma once

// The figures of a recorded game, derived from its timeline's raw game data
// through JSON Pointer lookups with fixed fallbacks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/timeline.h"

namespace morvex {

enum class QueueKind : std::uint8_t {
  RankedSolo = 0,
  RankedFlex = 1,
  Normals = 2,
  Aram = 3,
  Custom = 4
};

enum class GameResult : std::uint8_t { Win = 0, Loss = 1, NoResult = 2 };

struct PlayerStats {
  std::uint32_t kills = 0;
  std::uint32_t deaths = 0;
  std::uint32_t assists = 0;
  std::uint32_t minions = 0;
  std::uint32_t vision_score = 0;
  std::uint64_t gold_earned = 0;
  std::uint64_t total_damage = 0;
  std::uint64_t game_length_secs = 0;
  bool operator==(const PlayerStats&) const = default;
};

struct RankInfo {
  std::string tier;
  std::string division;
  std::uint32_t league_points = 0;
  std::int64_t lp_delta = 0;
  bool miniseries = false;
  bool operator==(const RankInfo&) const = default;
};

struct GameSummary {
  std::string queue_label;
  QueueKind queue_kind = QueueKind::Custom;
  GameResult result = GameResult::NoResult;
  std::optional<std::string> champion;
  std::optional<std::string> player_name;
  std::optional<PlayerStats> stats;
  std::optional<RankInfo> rank;
  bool operator==(const GameSummary&) const = default;
};

// One row of the match history: a finished game.
struct HistoryEntry {
  std::string recording_id;
  UtcDateTime start_time;
  std::int64_t duration_secs = 0;
  std::uint64_t event_count = 0;
  std::optional<std::string> video_file;
  std::optional<std::filesystem::path> video_path;
  GameSummary summary;

  std::optional<RankInfo> rank() const { return summary.rank; }
  bool operator==(const HistoryEntry&) const = default;
};

HistoryEntry summarize_game(const Timeline& timeline);

std::string timeline_queue_label(const Timeline& timeline);
QueueKind timeline_queue_kind(const Timeline& timeline);
GameResult timeline_result(const Timeline& timeline);
std::optional<std::string> timeline_champion_name(const Timeline& timeline);
// Game name and tag line joined by "#" when both are known.
std::optional<std::string> timeline_riot_id(const Timeline& timeline);
std::optional<PlayerStats> timeline_stats(const Timeline& timeline);
std::optional<RankInfo> timeline_rank(const Timeline& timeline);

// The events whose type is exactly "lp_change", in stored order.
std::vector<const TimelineEvent*> lp_change_events(const std::vector<TimelineEvent>& events);

}  // namespace morvex
