/*
 * Checks live game data in three stages: reading a JSON document, polling a local HTTPS server for
 * one, and finding the video being written. Reading and polling both end in a variant that holds
 * either the game's data or a message text. The polling tests share a fixture with an open
 * timeline and a video on disk, so they can show that a failed request leaves those two lookups
 * working. What a poll prints depends on the failure before it, even one from an earlier test in
 * the same process, so the order of polls matters.
 */
#include "src/live.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/json/reader.h"
#include "testing/https_fixture.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Six entries, of which four become players. The odd numbers are deliberate probes: a level beyond
// 32 bits, negative counts and fractions where whole numbers belong.
const char* kAllGameData = R"({
  "activePlayer": {"summonerName": "Me", "currentGold": 312.9},
  "allPlayers": [
    {"championName": "Ahri", "riotId": "Faker#KR1", "level": 11, "team": "ORDER",
     "isDead": true, "respawnTimer": 12.5,
     "scores": {"kills": 3, "deaths": 1, "assists": 4, "creepScore": 120, "wardScore": 7.25}},
    {"championName": "Zed", "riotId": "", "riotIdGameName": "Me", "riotIdTagLine": "EUW",
     "level": 5000000000, "team": "CHAOS", "scores": {"kills": -1, "deaths": 2.5}},
    {"championName": "", "riotId": "nobody"},
    "not a player",
    {"championName": "Lux", "summonerName": "Me", "riotIdTagLine": "", "level": -1},
    {"championName": "Jinx", "riotIdTagLine": "NA1", "level": 3.5}
  ],
  "gameData": {"gameTime": 754}
})";

// Fields left unset keep LivePlayer's defaults, so an expected player states only what the
// document should have changed.
LivePlayer player(std::string name, std::string champion) {
  LivePlayer p;
  p.name = std::move(name);
  p.champion = std::move(champion);
  return p;
}

json::Value document(std::string_view text) {
  return json::parse(text).value();
}

TEST(LiveGameData, ReadsTheSnapshot) {
  auto live = live_game_data_from(document(kAllGameData));
  ASSERT_TRUE(std::holds_alternative<LiveGameData>(live));
  const LiveGameData& data = std::get<LiveGameData>(live);
  EXPECT_EQ(data.game_time, 754.0);

  LivePlayer ahri = player("Faker#KR1", "Ahri");
  ahri.level = 11;
  ahri.blue_team = true;
  ahri.dead = true;
  ahri.respawn_timer = 12.5;
  ahri.kills = 3;
  ahri.deaths = 1;
  ahri.assists = 4;
  ahri.creep_score = 120;
  ahri.ward_score = 7.25;
  LivePlayer zed = player("Me#EUW", "Zed");
  // 5000000000 is cut to the largest 32-bit value. Zed's kills of -1 and deaths of 2.5 are not set
  // here: such numbers leave the default, as do the levels -1 and 3.5 of Lux and Jinx.
  zed.level = 4294967295;
  // Skipped entries take no index: Lux is fifth in the document but 2 in this list. The active
  // player's "Me" matches her whole name, not Zed's "Me#EUW".
  EXPECT_EQ(data.players,
            (std::vector<LivePlayer>{ahri, zed, player("Me", "Lux"), player("#NA1", "Jinx")}));
  // No champion name on the active player: the first whose name matches.
  EXPECT_EQ(data.local_player, 2u);
  // The fraction is dropped, not rounded: 312.9 gives 312.
  EXPECT_EQ(data.current_gold, 312u);
}

TEST(LiveGameData, LocalPlayerAndGold) {
  struct Case {
    std::string active;
    std::optional<std::size_t> local;
    std::uint64_t gold;
  };
  // The champion decides first: "Lux" gives index 1, the first of two, though the summoner name
  // points to Ahri. The name counts only when no player has the champion, as with Nami in the
  // third case. Gold is held within 64 unsigned bits, so -5 gives 0 and 1e30 the maximum.
  const Case cases[] = {
      {R"({"championName": "Ahri", "currentGold": -5})", 0, 0},
      {R"({"championName": "Lux", "summonerName": "Faker#KR1"})", 1, 0},
      {R"({"championName": "Nami", "summonerName": "Faker#KR1", "currentGold": 1e30})", 0,
       18446744073709551615u},
      {R"({"championName": "Nami"})", std::nullopt, 0},
      {R"("me")", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::string text = R"({"gameData": {"gameTime": 1.5}, "allPlayers": [
        {"championName": "Ahri", "riotId": "Faker#KR1"},
        {"championName": "Lux", "riotId": "B"}, {"championName": "Lux", "riotId": "C"}],
        "activePlayer": )" +
                       c.active + "}";
    auto live = live_game_data_from(document(text));
    ASSERT_TRUE(std::holds_alternative<LiveGameData>(live)) << c.active;
    const LiveGameData& data = std::get<LiveGameData>(live);
    EXPECT_EQ(data.local_player, c.local) << c.active;
    EXPECT_EQ(data.current_gold, c.gold) << c.active;
  }
}

TEST(LiveGameData, WithoutAGameClockTheMapIsNotReached) {
  // The clock must be a JSON number inside an object: "1" as text counts as no clock, and a
  // document that isn't an object gives the same message instead of failing.
  for (const char* text : {R"({})", R"({"gameData": {}})", R"({"gameData": {"gameTime": "1"}})",
                           R"([1])", R"({"gameData": 3})"}) {
    auto live = live_game_data_from(document(text));
    ASSERT_TRUE(std::holds_alternative<std::string>(live)) << text;
    EXPECT_EQ(std::get<std::string>(live), "the game has not reached the map yet");
  }
}

class LivePollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "data/recordings/timelines");
    // The timeline has no end time, as for a recording still running. The stream is a temporary,
    // so the file is closed and complete when the statement ends.
    std::ofstream(home_ / "data/recordings/timelines/open.json")
        << R"({"recording_id": "open", "start_time": "2026-03-14T18:05:09Z"})";
    fs::create_directories(videos_);
    std::ofstream(videos_ / "game.mp4") << "12345";
  }

  LivePoll poll(const std::string& path) {
    return poll_live_game_data_at(server_.url(path), std::nullopt, videos_, "mp4", now());
  }

  static UtcDateTime now() {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return {secs.count(), 0};
  }

  // Order matters: videos_ and daemon_home_ are initialised from home_, so it must be declared
  // before them. Destruction runs backwards, so the folder outlives the variable that points to
  // it.
  testing::TempFolder home_;
  fs::path videos_ = home_ / "videos";
  testing::ScopedEnv daemon_home_{"RECORD_DAEMON_HOME", home_.path().native()};
  testing::HttpsFixture server_;
};

TEST_F(LivePollTest, ReadsTheGameOverAnUnverifiedConnection) {
  // No trust in the server's certificate is set up: the endpoint's own
  // certificate is accepted for this request.
  server_.serve("/liveclientdata/allgamedata", {.body = kAllGameData});
  LivePoll result = poll("/liveclientdata/allgamedata");
  ASSERT_TRUE(std::holds_alternative<LiveGameData>(result.live));
  EXPECT_EQ(std::get<LiveGameData>(result.live).players.size(), 4u);
  ASSERT_TRUE(result.open_timeline);
  EXPECT_EQ(result.open_timeline->recording_id, "open");
  // 5 is the size in bytes of the "12345" that SetUp wrote.
  EXPECT_EQ(result.video, (LiveVideo{videos_ / "game.mp4", 5}));
}

TEST_F(LivePollTest, FailuresGiveAMessageAndStillTheTimelineAndVideo) {
  server_.serve("/missing", {.status = 404});
  server_.serve("/garbage", {.body = "{\"gameData\": "});
  server_.serve("/latin1", {.body = "{\"a\": \"\xe9\"}"});
  server_.serve("/lobby", {.body = R"({"events": {}})"});
  struct Case {
    std::string path;
    std::string live;
    std::string diagnostic;
  };
  // Consecutive failures differ here, which the printing check needs: a failure equal to the one
  // before it would print nothing. The lobby answer is sound JSON without a game clock, so it
  // gives a message but no diagnostic.
  const Case cases[] = {
      {"/missing", "the game is not answering yet", "live data: "},
      {"/garbage", "the game's answer did not read", "live data: "},
      {"/latin1", "the game's answer did not read", "live data: the answer is not valid UTF-8\n"},
      {"/lobby", "the game has not reached the map yet", ""},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    LivePoll result = poll(c.path);
    // Capturing ends before the first ASSERT, which leaves the test on failure and would otherwise
    // keep stderr captured for the tests after it.
    std::string diagnostic = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<std::string>(result.live)) << c.path;
    EXPECT_EQ(std::get<std::string>(result.live), c.live) << c.path;
    EXPECT_TRUE(diagnostic.starts_with(c.diagnostic)) << c.path << ": " << diagnostic;
    // Where no diagnostic is expected, the prefix check above passes whatever was printed; this
    // one catches stray output.
    EXPECT_EQ(diagnostic.empty(), c.diagnostic.empty()) << c.path;
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), c.diagnostic.empty() ? 0 : 1);
    EXPECT_TRUE(result.open_timeline) << c.path;
    EXPECT_TRUE(result.video) << c.path;
  }
}

// A game client that stays away for a whole recording prints one line,
// and another only when the failure changes or comes back after an answer.
TEST_F(LivePollTest, ALastingFailureIsPrintedOnce) {
  server_.serve("/missing", {.status = 404});
  server_.serve("/latin1", {.body = "{\"a\": \"\xe9\"}"});
  server_.serve("/lobby", {.body = R"({"events": {}})"});
  struct Step {
    std::string path;
    bool printed;
  };
  // The lobby counts as an answer: it prints nothing and forgets the last failure, so /missing
  // prints again after it. Going from /missing to /latin1 and back prints both times because the
  // failure changed. Starting and ending on the lobby keeps remembered failures from leaking in
  // from other tests or out to them.
  const Step steps[] = {{"/lobby", false},   {"/missing", true}, {"/missing", false},
                        {"/missing", false}, {"/latin1", true},  {"/missing", true},
                        {"/lobby", false},   {"/missing", true}, {"/lobby", false}};
  for (const Step& step : steps) {
    ::testing::internal::CaptureStderr();
    (void)poll(step.path);
    std::string diagnostic = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(!diagnostic.empty(), step.printed) << step.path << ": " << diagnostic;
  }
}

TEST_F(LivePollTest, ARefusedConnectionIsNoAnswer) {
  int port = 0;
  {
    // Started only to learn a port that was free a moment ago; once the block ends, nothing of
    // this test listens there.
    testing::HttpsFixture gone;
    port = gone.port();
  }
  ::testing::internal::CaptureStderr();
  LivePoll result = poll_live_game_data_at(
      "https://127.0.0.1:" + std::to_string(port) + "/liveclientdata/allgamedata", std::nullopt,
      videos_, "mp4", now());
  EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("live data: "));
  EXPECT_EQ(std::get<std::string>(result.live), "the game is not answering yet");
}

TEST(NewestVideoSince, PicksTheNewestFileWrittenAfterTheCutoff) {
  testing::TempFolder folder;
  auto since = std::chrono::file_clock::now();
  // A larger number means an older file: 121s puts the write time 121 seconds before the cutoff
  // passed in.
  auto write = [&](const std::string& name, std::chrono::seconds before_since) {
    fs::path path = folder.write(name, name);
    fs::last_write_time(path, since - before_since);
  };
  // The search allows about two minutes before the cutoff: 121 seconds is too old, 119 is not. The
  // text file, the bare ".mp4" and the directory are all newer than the expected winner, so
  // counting one of them by mistake would change the result.
  write("old.mp4", 121s);
  write("recent.MP4", 119s);
  write("notes.txt", 1s);
  write(".mp4", 1s);
  fs::create_directory(folder / "folder.mp4");
  write("newest.mp4", 10s);
  write("also-newest.mp4", 10s);

  auto sys = std::chrono::file_clock::to_sys(since);
  // Rounding down keeps the remainder between 0 and 999999999 nanoseconds, as an unsigned field
  // needs; 10.25 s becomes 10 and 250000000.
  auto secs = std::chrono::floor<std::chrono::seconds>(sys);
  UtcDateTime utc{secs.time_since_epoch().count(),
                  static_cast<std::uint32_t>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(sys - secs).count())};
  auto best = newest_video_since(folder.path(), "mp4", utc);
  ASSERT_TRUE(best);
  // Equal times: the one the listing gave first.
  std::string first;
  // Directory order is unspecified, so the expected name is read from the same unchanged folder
  // instead of being written down.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::string name = entry.path().filename();
    if (name == "newest.mp4" || name == "also-newest.mp4") {
      first = name;
      break;
    }
  }
  EXPECT_EQ(best->first.filename(), first);

  // Removing the winners one step at a time exposes the next candidate: first recent.MP4, whose
  // upper-case extension also matches, then nothing, as old.mp4 lies beyond the allowance.
  fs::remove(folder / "newest.mp4");
  fs::remove(folder / "also-newest.mp4");
  EXPECT_EQ(newest_video_since(folder.path(), "mp4", utc)->first.filename(), "recent.MP4");
  fs::remove(folder / "recent.MP4");
  EXPECT_FALSE(newest_video_since(folder.path(), "mp4", utc));
  // A folder that doesn't exist gives an empty result, not an exception.
  EXPECT_FALSE(newest_video_since(folder / "missing", "mp4", utc));
}

}  // namespace
}  // namespace morvex
