/*
 * These tests pin down the sample data and the environment switches of the demo mode. The first
 * two check the built-in games and the recording in progress, whose times are set relative to the
 * current clock. The review tests then feed the first sample game into an offline state's history
 * and open the sample review under different variables. The last two drive the pause position
 * through an update tick and check how clock text is formatted.
 */
#include <gtest/gtest.h>

#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/app/process_args.h"
#include "src/palette.h"
#include "src/tests/app_fixture.h"

namespace morvex {
namespace {

using app_testing::AppTest;

// Holds the three demo variables without a value, so settings in the developer's shell can't
// change a result. A test that needs one declares its own ScopedEnv on top.
class DemoTest : public AppTest {
 protected:
  testing::ScopedEnv video{"MV_DEMO_VIDEO", std::nullopt};
  testing::ScopedEnv play{"MV_DEMO_PLAY", std::nullopt};
  testing::ScopedEnv tracks{"MV_DEMO_TRACKS", std::nullopt};
};

TEST_F(DemoTest, TheTwoGames) {
  UtcDateTime now = utc_now();
  std::vector<Timeline> games = demo_timelines();
  ASSERT_EQ(games.size(), 2u);
  struct Case {
    std::string id;
    std::int64_t hours;
    std::string lp;
    int delta;
    int points;
    int win;
  };
  const Case cases[] = {{"demo-1", 3, "+21 LP", 21, 74, 1}, {"demo-2", 27, "-19 LP", -19, 54, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    const Timeline& t = games[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(t.recording_id, c.id);
    // The start lies a fixed number of hours before the present, so demo-2 is expected 27 * 3600 =
    // 97200 seconds back. The margin of 5 covers the time between the two clock readings.
    EXPECT_NEAR(static_cast<double>(now.secs - t.start_time.secs), c.hours * 3600.0, 5.0);
    ASSERT_TRUE(t.end_time);
    EXPECT_EQ(t.end_time->secs - t.start_time.secs, 1830);
    // Stops the test here on a different count, since the next line indexes the seventh event,
    // which carries the league points.
    ASSERT_EQ(t.events.size(), 7u);
    const TimelineEvent& lp = t.events[6];
    EXPECT_EQ(lp.description, c.lp);
    EXPECT_EQ(lp.raw_data["leaguePointsDelta"], c.delta);
    EXPECT_EQ(lp.raw_data["leaguePoints"], c.points);
    const json::Value& stats = (*t.raw_end_game_stats)["localPlayer"]["stats"];
    EXPECT_EQ(stats["WIN"], c.win);
    EXPECT_EQ(stats["LOSE"], 1 - c.win);
    EXPECT_EQ(summarize_game(t).recording_id, c.id);
  }
}

TEST_F(DemoTest, GameInProgress) {
  AppState state = offline();
  state.fill_demo_recording();
  const LiveRecording& live = state.live_recording;
  ASSERT_TRUE(live.live);
  const auto& data = std::get<LiveGameData>(*live.live);
  EXPECT_EQ(data.players.size(), 10u);
  EXPECT_EQ(players_of_team(data.players, true).size(), 5u);
  EXPECT_EQ(data.current_gold, 12840u);
  ASSERT_TRUE(live.started_at && live.timeline);
  EXPECT_EQ(live.timeline->start_time, *live.started_at);
  EXPECT_FALSE(live.timeline->end_time);
  // 766 seconds puts the running game at 12:46.
  EXPECT_NEAR(static_cast<double>(utc_now().secs - live.started_at->secs), 766.0, 5.0);
  ASSERT_TRUE(live.video);
  EXPECT_EQ(live.video->first.filename(), "2026-11-22_20-31-08_7000000.mp4");
}

// The first call finds an empty history: it already switches to the review screen but leaves the
// request pending. Calling again once the game is listed completes it, with a timeline and a
// message in place of a player.
TEST_F(DemoTest, SampleReviewWaitsForTheHistory) {
  AppState state = offline();
  state.open_sample_review();
  EXPECT_EQ(state.screen, Screen::Review);
  EXPECT_TRUE(state.demo_review_pending);
  state.history.push_back(summarize_game(demo_timelines()[0]));
  state.open_sample_review();
  EXPECT_FALSE(state.demo_review_pending);
  EXPECT_EQ(state.review.error, "Sample recording: no clip on disk.");
  EXPECT_FALSE(state.review.player);
  ASSERT_TRUE(state.review.timeline);
  EXPECT_EQ(state.review.timeline->recording_id, "demo-1");
}

TEST_F(DemoTest, SampleReviewWithAVideo) {
  struct Case {
    const char* name;
    std::optional<std::string> play;
    std::optional<std::string> tracks;
    bool playing;
    std::vector<std::string> audio_tracks;
  };
  // Track names are split at commas and trimmed, and a blank one is kept as an empty name, so "a,
  // ,b" gives three entries and "b" stays third.
  const Case cases[] = {
      {"paused", std::nullopt, std::nullopt, false, {}},
      {"playing", "1", std::nullopt, true, {}},
      {"with tracks", std::nullopt, "a, ,b", false, {"a", "", "b"}},
  };
  home.write("sample.mp4", "v");  // players open only files that exist
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the review opens, and given back at the end of each pass so that no case sees the
    // previous one's values.
    testing::ScopedEnv v{"MV_DEMO_VIDEO", (home / "sample.mp4").string()};
    testing::ScopedEnv p{"MV_DEMO_PLAY", c.play};
    testing::ScopedEnv t{"MV_DEMO_TRACKS", c.tracks};
    AppState state = offline();
    state.history.push_back(summarize_game(demo_timelines()[0]));
    state.open_sample_review();
    auto player = scripted(state.review.player);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->media, home / "sample.mp4");
    EXPECT_FALSE(player->looping);
    EXPECT_TRUE(state.review.error.empty());
    EXPECT_EQ(player->playing, c.playing);
    EXPECT_EQ(state.review.timeline->audio_tracks, c.audio_tracks);
  }
}

TEST_F(DemoTest, PlayWithoutAVideoHasNoEffect) {
  testing::ScopedEnv p{"MV_DEMO_PLAY", "1"};
  AppState state = offline();
  state.history.push_back(summarize_game(demo_timelines()[0]));
  state.open_sample_review();
  EXPECT_FALSE(state.review.player);
  EXPECT_TRUE(players.opened.empty());
}

TEST_F(DemoTest, PauseAt) {
  struct Case {
    const char* value;
    double position;
    bool playing_after;
  };
  // Reaching the position is enough to pause: 12.5 stops at 12.5, while 12.4 plays on. A value
  // that is not a number never pauses, even at 99 seconds.
  const Case cases[] = {{"12.5", 12.5, false}, {"12.5", 12.4, true}, {"x", 99.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    testing::ScopedEnv at{"MV_DEMO_PAUSE_AT", c.value};
    AppState state = offline();
    auto player = std::make_shared<tarn::testing::ScriptedPlayer>();
    player->playing = true;
    player->current = c.position;
    state.review.player = player;
    tarn::HandlerCx cx;
    app_update(state, 0.0, cx);
    EXPECT_EQ(player->playing, c.playing_after);
  }
}

TEST_F(DemoTest, LiveClock) {
  struct Case {
    double seconds;
    std::string text;
  };
  // Fractions are dropped, negative times show as zero, and minutes run past 59 without an hours
  // part: 4500 / 60 gives "75:00".
  const Case cases[] = {
      {59.9, "0:59"}, {3600.0, "60:00"}, {-1.0, "0:00"}, {247.0, "4:07"}, {4500.0, "75:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(clock_text(c.seconds), c.text);
  }
  AppPalette palette = AppPalette::make(1);
  tarn::El clock = live_clock_view(palette, "Recorded", 59.9);
  EXPECT_EQ(clock.key_text, "clock-Recorded");
  ASSERT_EQ(clock.children_list.size(), 2u);
  EXPECT_EQ(clock.children_list[0].key_text, "value");
  EXPECT_EQ(clock.children_list[1].key_text, "label");
}

}  // namespace
}  // namespace morvex
