#pragma once

// One poll of the game while it is recorded: the game client's live data
// from its endpoint on this machine, the open timeline and the video file
// the recorder is writing. Keeps no state between calls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/value.h"
#include "src/timeline.h"

namespace morvex {

struct LivePlayer {
  std::string name;
  std::string champion;
  double ward_score = 0;
  double respawn_timer = 0;
  std::uint32_t level = 0;
  std::uint32_t kills = 0;
  std::uint32_t deaths = 0;
  std::uint32_t assists = 0;
  std::uint32_t creep_score = 0;
  bool blue_team = false;
  bool dead = false;
  bool operator==(const LivePlayer&) const = default;
};

struct LiveGameData {
  double game_time = 0;
  std::vector<LivePlayer> players;
  std::optional<std::size_t> local_player;
  std::uint64_t current_gold = 0;
  bool operator==(const LiveGameData&) const = default;
};

// A video file and its size in bytes.
using LiveVideo = std::pair<std::filesystem::path, std::uint64_t>;

struct LivePoll {
  // The snapshot, or why there is none.
  std::variant<LiveGameData, std::string> live;
  std::optional<Timeline> open_timeline;
  std::optional<LiveVideo> video;
};

// The game client's endpoint: HTTPS on the IPv4 loopback address with a
// certificate of the game's own making.
inline constexpr std::string_view kLiveDataUrl =
    "https://127.0.0.1:2999/liveclientdata/allgamedata";

// Never fails; failures of the request print "live data: <error>".
LivePoll poll_live_game_data(std::optional<std::uint64_t> game_id,
                             const std::filesystem::path& video_folder, std::string_view extension,
                             UtcDateTime since);
// The same against another address, for tests.
LivePoll poll_live_game_data_at(const std::string& url, std::optional<std::uint64_t> game_id,
                                const std::filesystem::path& video_folder,
                                std::string_view extension, UtcDateTime since);

// The snapshot in the live data document, or "the game has not reached the
// map yet" when it holds no game clock.
std::variant<LiveGameData, std::string> live_game_data_from(const json::Value& document);

// The newest regular file of the folder with that extension (ASCII letters
// compared without case) last written no earlier than 120 seconds before
// `since`.
std::optional<LiveVideo> newest_video_since(const std::filesystem::path& folder,
                                            std::string_view extension, UtcDateTime since);

}  // namespace morvex
