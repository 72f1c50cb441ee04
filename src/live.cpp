#include "src/live.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "base/int_math.h"
#include "base/utf8.h"
#include "platform/json/reader.h"
#include "platform/os/https.h"
#include "platform/os/terminal_text.h"
#include "src/history.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 2s;
// The whole document of a ten-player game is well under a megabyte.
constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
constexpr auto kVideoSlack = 120s;

const json::Value* string_member(const json::Value& object, std::string_view key) {
  const json::Value* value = json::member(object, key);
  return value != nullptr && value->is_string() ? value : nullptr;
}

std::string string_or_empty(const json::Value* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// A non-negative whole number, limited to the 32-bit range; anything else
// (negative numbers and fractions included) is 0.
std::uint32_t count(const json::Value* value) {
  if (value == nullptr || !value->is_number_unsigned()) return 0;
  return base::saturating_cast<std::uint32_t>(value->get<std::uint64_t>());
}

double number_or_zero(const json::Value* value) {
  return value != nullptr && value->is_number() ? value->get<double>() : 0.0;
}

std::string player_name(const json::Value& player) {
  const json::Value* riot_id = string_member(player, "riotId");
  if (riot_id != nullptr && !riot_id->get<std::string>().empty())
    return riot_id->get<std::string>();
  const json::Value* game_name = json::member(player, "riotIdGameName");
  if (game_name == nullptr) game_name = json::member(player, "summonerName");
  std::string name = string_or_empty(game_name);
  std::string tag = string_or_empty(string_member(player, "riotIdTagLine"));
  if (!tag.empty()) return fmt::format("{}#{}", name, tag);
  return name;
}

std::optional<LivePlayer> read_player(const json::Value& player) {
  if (!player.is_object()) return std::nullopt;
  const json::Value* champion = string_member(player, "championName");
  if (champion == nullptr || champion->get<std::string>().empty()) return std::nullopt;
  LivePlayer out;
  out.name = player_name(player);
  out.champion = champion->get<std::string>();
  out.ward_score = number_or_zero(json::pointer(player, "/scores/wardScore"));
  out.respawn_timer = number_or_zero(json::member(player, "respawnTimer"));
  out.level = count(json::member(player, "level"));
  out.kills = count(json::pointer(player, "/scores/kills"));
  out.deaths = count(json::pointer(player, "/scores/deaths"));
  out.assists = count(json::pointer(player, "/scores/assists"));
  out.creep_score = count(json::pointer(player, "/scores/creepScore"));
  const json::Value* team = string_member(player, "team");
  out.blue_team = team != nullptr && team->get<std::string>() == "ORDER";
  const json::Value* dead = json::member(player, "isDead");
  out.dead = dead != nullptr && dead->is_boolean() && dead->get<bool>();
  return out;
}

std::optional<std::size_t> find_local_player(const std::vector<LivePlayer>& players,
                                             const json::Value* active) {
  if (active == nullptr) return std::nullopt;
  std::string champion = string_or_empty(string_member(*active, "championName"));
  if (!champion.empty()) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i].champion == champion) return i;
    }
  }
  if (const json::Value* summoner = string_member(*active, "summonerName")) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i].name == summoner->get<std::string>()) return i;
    }
  }
  return std::nullopt;
}

std::uint64_t gold(const json::Value* active) {
  const json::Value* value = active == nullptr ? nullptr : json::member(*active, "currentGold");
  if (value == nullptr || !value->is_number()) return 0;
  return base::saturating_cast<std::uint64_t>(value->get<double>());
}

bool same_extension(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The poll runs once a second, each time on a fresh worker, while no game
// client may answer for a whole recording: a failure is printed when it
// first comes and when it changes, never again while it lasts.
class LiveFailureLog {
 public:
  void failed(std::string line) {
    std::lock_guard lock(mutex_);
    if (last_ == line) return;
    fmt::print(stderr, "live data: {}\n", line);
    last_ = std::move(line);
  }
  void answered() {
    std::lock_guard lock(mutex_);
    last_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> last_;
};

LiveFailureLog& live_failure_log() {
  static LiveFailureLog log;
  return log;
}

std::variant<LiveGameData, std::string> fetch_live_data(const std::string& url) {
  auto body = os::https_get({.url = url, .timeout = kRequestTimeout, .verify = false}, kMaxBody);
  if (!body) {
    live_failure_log().failed(os::escape_controls(body.error()));
    return std::string("the game is not answering yet");
  }
  if (!base::is_valid_utf8(*body)) {
    live_failure_log().failed("the answer is not valid UTF-8");
    return std::string("the game's answer did not read");
  }
  auto document = json::parse(*body);
  if (!document) {
    live_failure_log().failed(os::escape_controls(document.error()));
    return std::string("the game's answer did not read");
  }
  live_failure_log().answered();
  return live_game_data_from(*document);
}

}  // namespace

std::variant<LiveGameData, std::string> live_game_data_from(const json::Value& document) {
  const json::Value* game = json::member(document, "gameData");
  const json::Value* time = game == nullptr ? nullptr : json::member(*game, "gameTime");
  if (time == nullptr || !time->is_number()) {
    return std::string("the game has not reached the map yet");
  }
  LiveGameData data;
  data.game_time = time->get<double>();
  if (const json::Value* all = json::member(document, "allPlayers"); all && all->is_array()) {
    for (const json::Value& player : *all) {
      if (auto read = read_player(player)) data.players.push_back(std::move(*read));
    }
  }
  const json::Value* active = json::member(document, "activePlayer");
  data.local_player = find_local_player(data.players, active);
  data.current_gold = gold(active);
  return data;
}

LivePoll poll_live_game_data_at(const std::string& url, std::optional<std::uint64_t> game_id,
                                const fs::path& video_folder, std::string_view extension,
                                UtcDateTime since) {
  LivePoll poll;
  if (auto open = find_open_timeline(game_id)) poll.open_timeline = std::move(open->timeline);
  poll.video = newest_video_since(video_folder, extension, since);
  poll.live = fetch_live_data(url);
  return poll;
}

LivePoll poll_live_game_data(std::optional<std::uint64_t> game_id, const fs::path& video_folder,
                             std::string_view extension, UtcDateTime since) {
  return poll_live_game_data_at(std::string(kLiveDataUrl), game_id, video_folder, extension, since);
}

std::optional<LiveVideo> newest_video_since(const fs::path& folder, std::string_view extension,
                                            UtcDateTime since) {
  auto since_time = std::chrono::sys_seconds(std::chrono::seconds(since.secs)) +
                    std::chrono::nanoseconds(since.nanos);
  auto cutoff = std::chrono::file_clock::from_sys(since_time - kVideoSlack);

  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::nullopt;
  std::optional<LiveVideo> best;
  fs::file_time_type best_time;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *listing;
    if (!fs::is_regular_file(fs::status(entry.path(), error)) || error) continue;
    std::string name = entry.path().filename().native();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    std::string_view found = std::string_view(name).substr(dot + 1);
    if (!base::is_valid_utf8(found) || !same_extension(found, extension)) continue;
    fs::file_time_type written = entry.last_write_time(error);
    if (error) continue;
    std::uint64_t size = entry.file_size(error);
    if (error || written < cutoff) continue;
    if (!best || written > best_time) {
      best = LiveVideo{entry.path(), size};
      best_time = written;
    }
  }
  return best;
}

}  // namespace morvex
