/*
 * Runs the app state through its background work: history paging, the review and live recording
 * ticks, thumbnails, the process scan and clip export. Starting a job puts a receiver into an
 * optional `*_rx` field, and a later tick or update takes the results in and resets the field once
 * the job is over. The tests therefore read a set field as "still running" and wait with
 * `update_until` for it to empty. Where the job's answer is itself the input, a test makes the
 * channel, sends by hand and lets the sender go out of scope.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/app/app_init.h"
#include "src/app/demo/demo.h"
#include "src/app/scenes.h"
#include "src/app/workers.h"
#include "src/tests/app_fixture.h"

namespace morvex {
namespace {

using app_testing::AppTest;
using app_testing::timeline_text;
using tarn::PlayerCommand;
using tarn::testing::ScriptedPlayer;
namespace fs = std::filesystem;

class HistoryPagingTest : public AppTest {
 protected:
  // `count` finished games, "g00" newest.
  void write_games(int count) {
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < count; ++i) {
      std::string id = fmt::format("g{:02}", i);
      // One hour between games, going back a day after 24: game 0 starts on the 28th at 23:00,
      // game 23 on the 28th at 00:00, game 24 on the 27th at 23:00 and game 44 on the 27th at
      // 03:00.
      std::string start = fmt::format("2026-03-{:02}T{:02}:00:00Z", 28 - i / 24, 23 - i % 24);
      fs::path file =
          home.write("data/recordings/timelines/" + id + ".json", timeline_text(id, start));
      // The write times step back a minute per game, so sorting by file time and sorting by start
      // time give the same order.
      fs::last_write_time(file, now - std::chrono::minutes(i));
    }
  }

  // Poses the list with 100 left to scroll below a view 500 high, near enough for `app_update` to
  // ask for the next page. The far case in the first test leaves 1500.
  static void near_the_end(AppState& state) {
    tarn::ScrollMetrics& m = *state.scroll_bars[0].metrics;
    m.height = 500;
    m.max_offset_y = 100;
    m.offset_y = 0;
  }

  static std::vector<std::string> ids(const AppState& state) {
    std::vector<std::string> out;
    for (const HistoryEntry& row : state.history)
      out.push_back(row.recording_id);
    return out;
  }
};

TEST_F(HistoryPagingTest, FortyFiveFilesPageAsTwentyTwentyFive) {
  write_games(45);
  AppState state = offline();
  state.reload_history();
  ASSERT_TRUE(update_until(state, [&] { return state.history_loaded && !state.history_rx; }));
  // The first load finds all 45 files but reads only a page of 20 rows. `history_requested` counts
  // the rows asked for, which runs ahead of `history` while a page is under way.
  EXPECT_EQ(state.timeline_files.size(), 45u);
  EXPECT_EQ(state.history.size(), 20u);
  EXPECT_EQ(state.history_requested, 20u);
  // Far from the end nothing more loads.
  *state.scroll_bars[0].metrics = tarn::ScrollMetrics{.max_offset_y = 1500, .height = 500};
  tarn::HandlerCx cx;
  app_update(state, 0.0, cx);
  EXPECT_FALSE(state.history_rx);
  near_the_end(state);
  // Notes each new list size seen between updates. The geometry stays near the end, so one page
  // follows the other: 20, 40, then the 5 that are left. The count of requested rows stops at the
  // 45 files and does not go on to 60.
  std::vector<std::size_t> sizes = {state.history.size()};
  ASSERT_TRUE(update_until(state, [&] {
    if (sizes.back() != state.history.size()) sizes.push_back(state.history.size());
    return state.history.size() == 45 && !state.history_rx;
  }));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 40, 45}));
  EXPECT_EQ(state.history_requested, 45u);
  std::vector<std::string> all = ids(state);
  EXPECT_TRUE(std::ranges::is_sorted(
      state.history,
      [](const HistoryEntry& a, const HistoryEntry& b) { return a.start_time > b.start_time; }));
  // A set as large as the list shows that no page brought a row twice.
  EXPECT_EQ(std::set(all.begin(), all.end()).size(), 45u);
}

// History opens with its list still empty, so the last geometry has no
// content below; the first page is laid out before a next one is asked.
TEST_F(HistoryPagingTest, TheFirstPageIsLaidOutBeforeTheNextIsAsked) {
  write_games(45);
  AppState state = offline();
  *state.scroll_bars[0].metrics = tarn::ScrollMetrics{.height = 500};
  state.reload_history();
  // Waits for `history_loaded` alone. Waiting for an empty `history_rx` as well would hide a
  // second page asked for too early, which is what the check after it looks for.
  ASSERT_TRUE(update_until(state, [&] { return state.history_loaded; }));
  EXPECT_EQ(state.history.size(), 20u);
  EXPECT_FALSE(state.history_rx);
  near_the_end(state);
  tarn::HandlerCx cx;
  // One update with the new geometry is enough to start the next page, and the request is counted
  // at once: 20 + 20 = 40, before any of those rows are in.
  app_update(state, 0.0, cx);
  EXPECT_TRUE(state.history_rx);
  EXPECT_EQ(state.history_requested, 40u);
}

TEST_F(HistoryPagingTest, ForgettingDuringAPageLosesNoRow) {
  // Game 5 is among the 20 rows already listed, game 25 in the page still loading.
  for (int forgotten : {5, 25}) {
    SCOPED_TRACE(forgotten);
    // The round before removed one file, so the folder is made anew to hold 45 again.
    fs::remove_all(timelines);
    write_games(45);
    AppState state = offline();
    state.reload_history();
    ASSERT_TRUE(update_until(state, [&] { return state.history_loaded && !state.history_rx; }));
    near_the_end(state);
    tarn::HandlerCx cx;
    app_update(state, 0.0, cx);
    ASSERT_TRUE(state.history_rx);
    std::string id = fmt::format("g{:02}", forgotten);
    // The file goes before `forget_recording`, so that a page read afterwards cannot bring the
    // game back.
    fs::remove(timelines / (id + ".json"));
    state.forget_recording(id);
    EXPECT_FALSE(state.history_rx);
    // Forgetting drops the page under way and sets the count back to the rows still listed: 20 - 1
    // = 19 for game 5, and 20 for game 25, which was not listed yet. Paging then goes on from
    // there to 44.
    EXPECT_EQ(state.history_requested, forgotten < 20 ? 19u : 20u);
    ASSERT_TRUE(update_until(state, [&] {
      near_the_end(state);
      return state.history.size() == 44 && !state.history_rx;
    }));
    std::vector<std::string> all = ids(state);
    EXPECT_EQ(std::set(all.begin(), all.end()).size(), 44u);
    EXPECT_EQ(std::ranges::count(all, id), 0);
  }
}

TEST_F(HistoryPagingTest, ForgettingDuringAFullLoadStartsItAgain) {
  write_games(3);
  AppState state = offline();
  state.reload_history();
  fs::remove(timelines / "g01.json");
  state.forget_recording("g01");
  // Unlike a later page, the first load is replaced and not just dropped: with no row listed yet,
  // nothing else would fill the list. The load under way may have seen g01 before its file went,
  // so its result cannot be used.
  ASSERT_TRUE(state.history_rx);
  ASSERT_TRUE(update_until(state, [&] { return state.history_loaded && !state.history_rx; }));
  EXPECT_EQ(ids(state), (std::vector<std::string>{"g00", "g02"}));
}

// The loader finds no timelines. In the demo the rows the "many" scene
// made stay in the order it made them, two games taking turns, as a
// picture of the scene draws them; a live program's list empties, its
// games' files being gone.
TEST_F(HistoryPagingTest, AnEmptyFolderEmptiesTheListButTheDemosOwn) {
  for (const bool demo : {true, false}) {
    SCOPED_TRACE(demo ? "demo" : "live");
    AppState state = offline();
    state.demo = demo;
    for (const tarn::AppScene<AppState>& scene : app_scenes())
      if (scene.name == "many") scene.build(state);
    const std::vector<std::string> made = ids(state);
    // These two guard the comparison below: with 60 rows of which the first two differ, a list
    // regrouped by game would no longer match.
    ASSERT_EQ(made.size(), 60u);
    ASSERT_NE(made[0], made[1]);
    state.reload_history();
    ASSERT_TRUE(update_until(state, [&] { return !state.history_rx; }));
    EXPECT_EQ(ids(state), demo ? made : std::vector<std::string>{});
    // Finding nothing still counts as loaded, in the demo and live alike.
    EXPECT_TRUE(state.history_loaded);
  }
}

// An open Review screen with scripted players: a video of known length 100 and two tracks. `video`
// and `track` are shared with the state, so a test can pose their clocks before a tick and read
// their commands after it.
class ReviewTickTest : public AppTest {
 protected:
  AppState state = offline();
  std::shared_ptr<ScriptedPlayer> video = std::make_shared<ScriptedPlayer>();
  std::shared_ptr<ScriptedPlayer> track = std::make_shared<ScriptedPlayer>();

  ReviewTickTest() {
    state.open_screen(Screen::Review);
    state.review.player = video;
    state.review.tracks.push_back(ReviewTrack{track, 0, true, "Game"});
    state.review.tracks.push_back(ReviewTrack{std::make_shared<ScriptedPlayer>(), 1, true, "Mic"});
    video->duration = 100;
    video->duration_known = true;
  }

  bool tick() {
    tarn::HandlerCx cx;
    return state.review_tick(cx);
  }
};

TEST_F(ReviewTickTest, FirstTrackDrift) {
  struct Case {
    double track_at;
    bool sought;
  };
  // Drift counts in both directions: 0.3 ahead or behind the video brings a seek, 0.2 ahead is let
  // be.
  const Case cases[] = {{10.3, true}, {10.2, false}, {9.7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track_at);
    video->playing = true;
    video->current = 10.0;
    // Clears the 10.0 an earlier row's seek left here, so each row starts from the same sync
    // state.
    state.review.synced_at = 0;
    track->current = c.track_at;
    track->commands.clear();
    tick();
    EXPECT_EQ(track->commands.empty(), !c.sought);
    if (c.sought) {
      EXPECT_EQ(track->commands, std::vector{PlayerCommand::seek(10.0)});
      EXPECT_EQ(state.review.synced_at, 10.0);
    }
  }
  // The other tracks are never re-timed.
  EXPECT_TRUE(scripted(state.review.tracks[1].player)->commands.empty());
}

TEST_F(ReviewTickTest, ClipRangeEndPauses) {
  state.review.clip_range = std::pair{0.0, 20.0};
  video->playing = true;
  video->current = 5.0;
  tick();
  // `play_from` holds where the present play began. This one began at 5.0, inside the range, so
  // reaching 20.0 pauses the video and the track, and the tick after that clears the field. A play
  // that starts at 20.0 is a new one with the end already reached, so it runs on to 21.0.
  EXPECT_EQ(state.review.play_from, 5.0);
  video->current = 20.0;
  EXPECT_TRUE(tick());
  EXPECT_FALSE(video->playing);
  EXPECT_FALSE(track->playing);
  tick();
  EXPECT_FALSE(state.review.play_from);
  // Playing again at the end plays on.
  video->playing = true;
  tick();
  video->current = 21.0;
  tick();
  EXPECT_TRUE(video->playing);
}

TEST_F(ReviewTickTest, FollowsThePlayer) {
  video->current = 3.0;
  video->duration = 61.0;
  video->failure = "broken";
  EXPECT_TRUE(tick());
  EXPECT_EQ(state.review.position, 3.0);
  EXPECT_EQ(state.review.duration, 61.0);
  EXPECT_EQ(state.review.error, "broken");
  // The first failure stays on show; a later one does not replace it.
  video->failure = "later";
  tick();
  EXPECT_EQ(state.review.error, "broken");
  video->playing = true;
  // `tick()` throws its context away, so this call uses its own to see the timer. While the video
  // plays, a tick asks for the next one in 33 ms, about 30 a second.
  tarn::HandlerCx cx;
  state.review_tick(cx);
  EXPECT_EQ(cx.timers, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(33)});
}

TEST_F(ReviewTickTest, ExportResults) {
  fs::path clip = home.write("data/recordings/clips/my-clip.mp4", "v");
  struct Case {
    const char* name;
    // Nullopt stands for a worker that goes away without sending anything.
    std::optional<ClipExportResult> message;
    std::string status;
    bool opens_clip;
  };
  const Case cases[] = {
      {"saved", ClipExportResult(clip.string()), "Clip saved to " + clip.string(), true},
      {"failed", ClipExportResult(base::err("the clip has no length")),
       "Export failed: the clip has no length", false},
      {"ended without a result", std::nullopt, "Export failed: the export ended without a result",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "saved" row ends on the Clip screen, so each row goes back to History and opens Review
    // afresh.
    state.go_to_screen(Screen::History);
    state.open_screen(Screen::Review);
    state.review.export_status = "Exporting clip…";
    {
      // The sender dies at the end of this block. A message sent before that still arrives;
      // without one the tick finds only a closed channel, which it reports as a failed export.
      auto [sender, receiver] = base::channel<ClipExportResult>();
      if (c.message) sender.send(*c.message);
      state.review.export_rx = std::move(receiver);
    }
    EXPECT_TRUE(tick());
    EXPECT_FALSE(state.review.export_rx);
    EXPECT_EQ(state.review.export_status, c.status);
    EXPECT_EQ(state.screen == Screen::Clip, c.opens_clip);
    if (c.opens_clip) {
      ASSERT_TRUE(state.clip);
      EXPECT_EQ(state.clip->name, "my-clip");
      EXPECT_TRUE(state.clips_loaded);
    }
  }
}

TEST_F(ReviewTickTest, AudioWorkerThatEndsWithoutResult) {
  {
    // As with the export, a sender destroyed without a message is the worker's silent end, and the
    // tick has to turn it into an error and not wait on.
    auto [sender, receiver] = base::channel<ReviewAudioResult>();
    state.review.audio_rx = std::move(receiver);
  }
  tick();
  EXPECT_EQ(state.review.audio_error, "the audio tracks could not be cut");
  EXPECT_FALSE(state.review.audio_rx);
}

class ReviewLoadTest : public AppTest {};

TEST_F(ReviewLoadTest, MuteRule) {
  fs::path video = home.write("data/recordings/game.mp4", "v");
  struct Case {
    std::vector<std::string> tracks;
    bool muted_before;
    bool video_sound;
    bool muted;
  };
  // With no track or one, the video's own sound plays and the user's mute is kept. With more than
  // one the tracks are played separately, so the video is muted even though `muted_before` is
  // false; otherwise the sound would be heard twice.
  const Case cases[] = {
      {{}, false, true, false},
      {{"game"}, true, true, true},
      {{"game", "mic", "discord"}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracks.size());
    AppState state = offline();
    state.open_screen(Screen::Review);
    state.review.muted = c.muted_before;
    state.review.volume = 0.5f;
    Timeline timeline;
    timeline.recording_id = "r";
    timeline.video_path = video;
    // A negative length is read as 0.
    timeline.duration_secs = -4;
    timeline.audio_tracks = c.tracks;
    state.apply_review_timeline(timeline);
    auto player = scripted(state.review.player);
    ASSERT_TRUE(player);
    EXPECT_EQ(state.review.video_sound, c.video_sound);
    EXPECT_EQ(player->muted, c.muted);
    EXPECT_EQ(player->volume, 0.5f);
    EXPECT_FALSE(player->looping);
    EXPECT_EQ(state.review.duration, 0.0);
    EXPECT_EQ(state.review.audio_started, c.tracks.size() > 1);
  }
}

TEST_F(ReviewLoadTest, NoVideoAndUnreadableTimelines) {
  AppState state = offline();
  Timeline timeline;
  timeline.video_file = "gone.mp4";
  timeline.duration_secs = 30;
  // A missing video is an error on the screen, but the timeline and its 30 seconds are still kept.
  state.apply_review_timeline(timeline);
  EXPECT_EQ(state.review.error, "No video file found for this recording (gone.mp4).");
  EXPECT_EQ(state.review.duration, 30.0);
  EXPECT_TRUE(state.review.timeline);

  home.write("data/recordings/timelines/bad.json", "{not json");
  // The file is read in the background: the Review screen opens at once in its loading state, and
  // the parse error shows up only after later updates.
  state.load_review("bad");
  EXPECT_EQ(state.screen, Screen::Review);
  EXPECT_TRUE(state.review.loading);
  ASSERT_TRUE(update_until(state, [&] { return !state.review.loading; }));
  EXPECT_EQ(state.review.error, "That recording's timeline could not be read.");
}

class LiveTickTest : public AppTest {};

TEST_F(LiveTickTest, RecordedClock) {
  struct Case {
    const char* name;
    std::int64_t started_ago;
    std::optional<std::int64_t> timeline_ago;
    bool demo;
    std::uint64_t elapsed;
    bool polls;
  };
  // The timeline's start wins over `started_at`, so 50 and not 5 is expected. A start 100 seconds
  // ahead gives 0, which matters because the count is unsigned. In demo mode the tick leaves the
  // clock at 0 and does not poll.
  const Case cases[] = {
      {"from the start", 5, std::nullopt, false, 5, true},
      {"from the timeline", 5, 50, false, 50, true},
      {"a start ahead", -100, std::nullopt, false, 0, true},
      {"demo mode", 5, std::nullopt, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = offline();
    state.demo = c.demo;
    state.status.is_recording = true;
    UtcDateTime now = utc_now();
    state.live_recording.started_at = UtcDateTime{now.secs - c.started_ago, now.nanos};
    if (c.timeline_ago) {
      state.live_recording.timeline = Timeline{};
      state.live_recording.timeline->start_time =
          UtcDateTime{now.secs - *c.timeline_ago, now.nanos};
    }
    state.live_tick(10.0);
    // One second of slack, since the clock may pass into the next second between `utc_now()` above
    // and the tick.
    EXPECT_NEAR(static_cast<double>(state.live_recording.elapsed_secs), c.elapsed, 1.0);
    EXPECT_EQ(state.live_recording.poll_rx.has_value(), c.polls);
    if (c.polls) {
      // No second poll while one runs, nor within a second of the last.
      EXPECT_EQ(state.live_recording.last_poll, 10.0);
      // These ticks take in the poll's answer. All come at 10.5, half a second after the poll
      // began, so none may start another, or the field might never be seen empty.
      ASSERT_TRUE(update_until(state, [&] {
        state.live_tick(10.5);
        return !state.live_recording.poll_rx;
      }));
      EXPECT_TRUE(state.live_recording.live);
      // The second runs from the start of the last poll at 10.0, not from its answer: 10.9 is too
      // early and 11.0 is due.
      state.live_tick(10.9);
      EXPECT_FALSE(state.live_recording.poll_rx);
      state.live_tick(11.0);
      EXPECT_TRUE(state.live_recording.poll_rx);
    }
  }
}

TEST_F(LiveTickTest, ClipThumbnailsForListedClipsOnly) {
  AppState state = offline();
  state.clips.push_back(ClipEntry{"a", {}, {}, {}, 0, {}});
  {
    auto [sender, receiver] = base::channel<ClipThumb>();
    sender.send(ClipThumb{"a", "/t/a.jpg"});
    sender.send(ClipThumb{"gone", "/t/gone.jpg"});
    state.clip_thumbs_rx = std::move(receiver);
  }
  tarn::HandlerCx cx;
  // One update takes both messages and sees that the sender is gone. The thumbnail for "gone"
  // matches no listed clip and is passed over.
  EXPECT_TRUE(app_update(state, 0.0, cx));
  EXPECT_EQ(state.clips[0].thumbnail, fs::path("/t/a.jpg"));
  EXPECT_FALSE(state.clip_thumbs_rx);
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

class WorkersTest : public app_testing::AppTest {
 protected:
  // `home` belongs to the base class and so exists before this member is set up; the runtime
  // folder then lies inside the test's own home.
  testing::ScopedEnv runtime{"XDG_RUNTIME_DIR", home.path().string()};
};

TEST_F(WorkersTest, ThumbnailOfADemoClip) {
  AppState state = offline();
  state.clips.push_back(demo_clip_entry("demo-thumb", 1, 10));
  state.start_clip_media_thread();
  ASSERT_TRUE(state.clip_thumbs_rx);
  ASSERT_TRUE(update_until(state, [&] { return !state.clip_thumbs_rx; }));
  ASSERT_TRUE(state.clips[0].thumbnail);
  EXPECT_TRUE(std::filesystem::exists(*state.clips[0].thumbnail));
}

TEST_F(WorkersTest, ProcessScan) {
  AppState state = offline();
  // The two names differ only in case and a leading space. They fold into one entry, keyed by the
  // trimmed, lower-case name.
  state.settings_form.settings.audio.capture_apps = {
      {"x", "X", AudioSourceType::application, "No-Such-Program.exe", true, {}},
      {"y", "Y", AudioSourceType::application, " no-such-program.exe", true, {}}};
  state.start_process_scan();
  ASSERT_TRUE(state.process_scan_rx);
  ASSERT_TRUE(update_until(state, [&] { return !state.process_scan_rx; }));
  ASSERT_EQ(state.running_processes.size(), 1u);
  EXPECT_FALSE(state.running_processes.at("no-such-program.exe").running);
  state.settings_form.settings.audio.capture_apps.clear();
  // With no apps to look for no worker starts, and the result of the earlier scan is cleared at
  // once.
  state.start_process_scan();
  EXPECT_FALSE(state.process_scan_rx);
  EXPECT_TRUE(state.running_processes.empty());
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

TEST_F(WorkersTest, ClipExportOfAMissingVideo) {
  AppState state = offline();
  state.open_screen(Screen::Review);
  auto [sender, receiver] = base::channel<ClipExportResult>();
  // The lambda owns the sender and is `mutable` so that it can move it on into the export. The
  // receiver may be stored after the worker has started, because a result sent early waits in the
  // channel.
  spawn_worker([sender = std::move(sender), video = (home / "gone.mp4").string()]() mutable {
    clip_export_main(std::move(sender), video, std::vector<std::uint32_t>{0}, "title", 1.0, 5.0,
                     std::nullopt);
  });
  state.review.export_rx = std::move(receiver);
  ASSERT_TRUE(update_until(state, [&] { return !state.review.export_rx; }));
  ASSERT_TRUE(state.review.export_status);
  // Only the prefix is compared, as the reason after it comes from the export itself. A failed
  // export leaves the user on the Review screen.
  EXPECT_TRUE(state.review.export_status->starts_with("Export failed: "));
  EXPECT_EQ(state.screen, Screen::Review);
}

}  // namespace
}  // namespace morvex
