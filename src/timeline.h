#pragma once

// The recorder's per-game timeline document, <recording_id>.json in the
// timelines folder.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/json/value.h"

namespace morvex {

// A UTC instant: seconds since 1970-01-01T00:00:00Z and nanoseconds.
struct UtcDateTime {
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;
  auto operator<=>(const UtcDateTime&) const = default;
};

// Reads an RFC 3339 date and time in the relaxed form: white space before
// each separator, "T", "t" or a space between date and time, up to nine
// fraction digits kept, a required offset ("Z", "UTC" in any case, or
// +hh:mm / +hhmm), then only white space. The offset is applied.
base::Result<UtcDateTime> parse_rfc3339(std::string_view text);

// A duration written [seconds, nanoseconds], held unnormalised.
struct Duration {
  std::int64_t secs = 0;
  std::int32_t nanos = 0;
  bool operator==(const Duration&) const = default;
  double seconds() const { return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9; }
};

struct TimelineEvent {
  Duration video_timestamp;
  std::optional<Duration> game_timestamp;
  std::optional<UtcDateTime> timestamp;
  std::string event_type;
  std::string description;
  json::Value raw_data;  // null when missing; a null is kept
  std::string uri;
  bool operator==(const TimelineEvent&) const = default;
};

struct Timeline {
  std::string recording_id;
  UtcDateTime start_time;
  std::optional<UtcDateTime> end_time;  // absent while the game is recorded
  std::int64_t duration_secs = 0;
  std::vector<TimelineEvent> events;
  std::optional<std::uint64_t> game_id;
  // The game client's own data, kept whole; null reads as absent.
  std::optional<json::Value> raw_session;
  std::optional<json::Value> raw_summoner;
  std::optional<json::Value> raw_champion_select;
  std::optional<json::Value> raw_rune_page;
  std::optional<json::Value> raw_live_client_data;
  std::optional<json::Value> raw_end_game_stats;
  std::optional<std::string> video_file;
  std::optional<std::filesystem::path> video_path;
  std::vector<std::string> audio_tracks;
  bool operator==(const Timeline&) const = default;
};

// Reads a whole timeline file's text in one pass, keys in file order; a
// repeated field fails. Failures end in " at line L column C".
base::Result<Timeline> parse_timeline(std::string_view text);

}  // namespace morvex
