/*
 * Makes up the sample games, clips and live match of the demo mode, and opens the sample review. A
 * DemoGame is expanded into a full Timeline, and the history rows, the recording screen's data and
 * the review are all derived from such timelines. Dates are counted back from the current clock,
 * so the samples keep the same age whenever the program runs. The review can be put off until the
 * history has rows, and environment variables can give it a real video and track names.
 */
#include "src/app/demo/demo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/utf8.h"
#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/app/process_args.h"
#include "src/app/review_state.h"

namespace morvex {
namespace {

constexpr std::int64_t kDemoLength = 1830;
// Twelve seconds more than the live game's clock of 754, which agrees with the "game_start" event
// at second 12 of the recording.
constexpr std::int64_t kDemoRecordedFor = 766;

TimelineEvent demo_event(std::string type, std::string description, std::int64_t at,
                         json::Value raw) {
  TimelineEvent event;
  event.event_type = std::move(type);
  event.description = std::move(description);
  event.video_timestamp = Duration{at, 0};
  event.game_timestamp = Duration{at, 0};
  event.raw_data = std::move(raw);
  return event;
}

json::Value kill(std::string_view killer, std::string_view victim, json::Value assisters) {
  return {{"KillerName", killer}, {"VictimName", victim}, {"Assisters", std::move(assisters)}};
}

std::vector<TimelineEvent> demo_events(bool win) {
  std::vector<TimelineEvent> events;
  events.push_back(demo_event("game_start", "Game start", 12, nullptr));
  events.push_back(demo_event("kill", "Killed Ahri", 212,
                              kill("Demo#EUW", "Ahri", json::Value::array({"Thresh"}))));
  events.push_back(
      demo_event("kill", "Killed Lee Sin", 368, kill("Demo#EUW", "Lee Sin", json::Value::array())));
  events.push_back(
      demo_event("kill", "Killed by Zed", 402, kill("Zed", "Demo#EUW", json::Value::array())));
  events.push_back(demo_event("objective", "Dragon", 744, nullptr));
  events.push_back(demo_event("game_end", "Game end", 1500, nullptr));
  // The change and the new total agree: a win goes from 53 to 74 points, a loss from 73 to 54.
  events.push_back(demo_event("lp_change", win ? "+21 LP" : "-19 LP", 1510,
                              {{"leaguePointsDelta", win ? 21 : -19},
                               {"leaguePoints", win ? 74 : 54},
                               {"tier", "EMERALD"},
                               {"division", "II"},
                               {"queueType", "RANKED_SOLO_5x5"}}));
  return events;
}

// The score and the champion come from `game`; gold, damage and vision are the same for both demo
// games. WIN and LOSE are opposite numbers, 1 and 0, not booleans.
json::Value end_game_stats(const DemoGame& game) {
  json::Value stats = {{"CHAMPIONS_KILLED", game.kills},
                       {"NUM_DEATHS", game.deaths},
                       {"ASSISTS", game.assists},
                       {"MINIONS_KILLED", game.minions},
                       {"GOLD_EARNED", 13450u},
                       {"TOTAL_DAMAGE_DEALT_TO_CHAMPIONS", 24800u},
                       {"VISION_SCORE", 32u},
                       {"WIN", game.win ? 1u : 0u},
                       {"LOSE", game.win ? 0u : 1u}};
  // Whole numbers as a timeline file holds them: JSON's unsigned kind.
  return {{"gameLength", static_cast<std::uint64_t>(kDemoLength)},
          {"localPlayer",
           {{"championName", game.champion},
            {"riotIdGameName", "Demo"},
            {"riotIdTagLine", "EUW"},
            {"stats", std::move(stats)}}}};
}

LivePlayer demo_player(std::string name, std::string champion, std::uint32_t level,
                       std::uint32_t kills, std::uint32_t deaths, std::uint32_t assists,
                       std::uint32_t creep_score, bool order) {
  return LivePlayer{std::move(name), std::move(champion), 18.0,  0.0,  level, kills, deaths,
                    assists,         creep_score,         order, false};
}

// The first player repeats the champion and score of "demo-1" (9/3/7 and 214), the game whose
// timeline fill_demo_recording stores beside this data.
LiveGameData demo_live_game() {
  LiveGameData live;
  live.game_time = 754.0;
  live.current_gold = 12840;
  live.local_player = 0;
  live.players = {
      demo_player("Demo#EUW", "Kai'Sa", 11, 9, 3, 7, 214, true),
      demo_player("Nautilus Main", "Nautilus", 9, 2, 5, 14, 42, true),
      demo_player("Mid Lane", "Azir", 12, 6, 2, 9, 231, true),
      demo_player("Jungle Diff", "Sejuani", 10, 3, 3, 12, 138, true),
      demo_player("Top Lane", "Camille", 11, 7, 4, 5, 189, true),
      demo_player("Enemy ADC", "Jinx", 10, 5, 6, 4, 205, false),
      demo_player("Enemy Support", "Thresh", 8, 1, 8, 10, 34, false),
      demo_player("Enemy Mid", "Zed", 11, 4, 5, 6, 198, false),
      demo_player("Enemy Jungle", "Lee Sin", 9, 2, 7, 8, 121, false),
      demo_player("Enemy Top", "Renekton", 10, 5, 5, 3, 176, false),
  };
  return live;
}

// Under the user's Videos folder; the file is never read.
std::filesystem::path demo_video_path() {
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home != nullptr ? std::filesystem::path(home) : "/home/demo";
  return base / "Videos" / "Morvex" / "2026-11-22_20-31-08_7000000.mp4";
}

}  // namespace

// Both ends keep the nanoseconds of `now`, so they lie exactly 1830 seconds apart. With hours_ago
// 3 the game starts 10800 seconds before `now` and ends 8970 seconds before it.
Timeline demo_timeline(UtcDateTime now, const DemoGame& game) {
  Timeline t;
  t.recording_id = game.recording_id;
  // The same for every demo game; only recording_id tells them apart.
  t.game_id = 7000000;
  t.start_time = UtcDateTime{now.secs - game.hours_ago * 3600, now.nanos};
  t.end_time = UtcDateTime{t.start_time.secs + kDemoLength, t.start_time.nanos};
  t.duration_secs = kDemoLength;
  t.events = demo_events(game.win);
  t.raw_session = json::Value{{"gameData", {{"queue", {{"name", "Ranked Solo"}, {"id", 420}}}}}};
  t.raw_summoner = json::Value{{"gameName", "Demo"}, {"tagLine", "EUW"}};
  t.raw_end_game_stats = end_game_stats(game);
  return t;
}

// The order matters: the recording screen and the sample review take the front game, and
// demo_clips reads the first two by index.
std::vector<Timeline> demo_timelines() {
  UtcDateTime now = utc_now();
  return {demo_timeline(now, {"demo-1", 3, "Kai'Sa", true, 9, 3, 7, 214}),
          demo_timeline(now, {"demo-2", 27, "Jinx", false, 4, 8, 5, 188})};
}

// The name is copied because a string_view need not end in a null character, which getenv
// requires. Callers that test only for presence treat a value of "0" as set.
std::optional<std::string> demo_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Turns the finished "demo-1" into a game in progress: the start moves to 766 seconds ago, in step
// with elapsed_secs, and the end time is cleared.
void AppState::fill_demo_recording() {
  UtcDateTime now = utc_now();
  UtcDateTime started{now.secs - kDemoRecordedFor, now.nanos};
  live_recording.live = demo_live_game();
  live_recording.started_at = started;
  live_recording.elapsed_secs = static_cast<std::uint64_t>(kDemoRecordedFor);
  live_recording.video = LiveVideo{demo_video_path(), 1'288'000'000};
  Timeline timeline = demo_timelines().front();
  timeline.start_time = started;
  timeline.end_time.reset();
  timeline.video_file.reset();
  timeline.video_path.reset();
  live_recording.timeline = std::move(timeline);
}

void AppState::open_sample_review() {
  open_screen(Screen::Review);
  // Without history rows only the empty screen opens, and the flag records that the review is
  // still owed. A later call that finds rows clears the flag and goes on.
  if (history.empty()) {
    demo_review_pending = true;
    return;
  }
  demo_review_pending = false;
  if (has_whole_argument("--live")) {
    // Takes the first listed recording that has events; if none has, the screen stays open with
    // nothing loaded. The id is copied, so it stays valid even if the history rows change during
    // the call.
    auto row =
        std::ranges::find_if(history, [](const HistoryEntry& h) { return h.event_count > 0; });
    if (row != history.end()) load_review(std::string(row->recording_id));
    return;
  }
  apply_review_timeline(demo_timelines().front());
  // Stands as the message when no video is named, and is cleared below once a player has been
  // opened.
  review.error = "Sample recording: no clip on disk.";
  std::optional<std::string> video = demo_env(kDemoVideoVar);
  if (!video) return;
  review.player = tarn::VideoPlayer::open(*video, false, {});
  review.player->set_looping(false);
  review.error.clear();
  if (demo_env(kDemoPlayVar) && review.player) review.player->command(tarn::PlayerCommand::play());
  // Track names are used only together with a video. "Game, Mic" gives the two tracks "Game" and
  // "Mic", which are in the timeline before open_demo_review gets the review.
  if (std::optional<std::string> tracks = demo_env(kDemoTracksVar)) {
    if (review.timeline) review.timeline->audio_tracks = collect_split_trimmed(*tracks, ',');
    open_demo_review(review, *video);
  }
}

ClipEntry demo_clip_entry(std::string title, std::int64_t hours, std::uint64_t size) {
  ClipEntry clip;
  clip.name = std::move(title);
  clip.size = size;
  // The file clock may count from another epoch than the system clock, hence the conversion. The
  // clock is read per call, so clips of equal `hours` can still differ by a moment.
  clip.modified = std::chrono::file_clock::from_sys(std::chrono::system_clock::now() -
                                                    std::chrono::hours(hours));
  return clip;
}

// The range [0, 3) adds six rows between the leading and trailing ones. Their ids repeat, "demo-1"
// and "demo-2" three times over, so an id does not single out a row here.
std::vector<HistoryEntry> demo_history_rows(std::span<const Timeline> leading, std::size_t first,
                                            std::size_t end, std::span<const Timeline> trailing) {
  std::vector<HistoryEntry> rows;
  for (const Timeline& t : leading)
    rows.push_back(summarize_game(t));
  for (std::size_t i = first; i < end; ++i)
    for (const Timeline& t : demo_timelines())
      rows.push_back(summarize_game(t));
  for (const Timeline& t : trailing)
    rows.push_back(summarize_game(t));
  return rows;
}

std::vector<ClipEntry> demo_clip_entries(std::span<const ClipEntry> leading, std::size_t first,
                                         std::size_t end, std::span<const ClipEntry> trailing) {
  std::vector<ClipEntry> clips(leading.begin(), leading.end());
  // Index 26 gives "page-26-clip", "baron-26" and "drake-26", all 26 hours old; an empty range
  // adds nothing.
  for (std::size_t i = first; i < end; ++i) {
    auto hours = static_cast<std::int64_t>(i);
    std::string n = std::to_string(i);
    clips.push_back(demo_clip_entry("page-" + n + "-clip", hours, 18'000'000));
    clips.push_back(demo_clip_entry("baron-" + n, hours, 8'400'000));
    clips.push_back(demo_clip_entry("drake-" + n, hours, 11'100'000));
  }
  clips.insert(clips.end(), trailing.begin(), trailing.end());
  return clips;
}

void demo_running_processes(const std::vector<AudioSource>& sources, ScanResult& running) {
  for (const AudioSource& source : sources) {
    // Keys are lower case, so "Discord.exe" is stored as "discord.exe" and compares equal, while
    // "spotify.exe" gets an entry marked false. Entries already in `running` under other keys
    // stay.
    std::string key = lowercase_ascii(source.device);
    running[key] = ScanHit{std::nullopt, key == "discord.exe"};
  }
}

}  // namespace morvex
