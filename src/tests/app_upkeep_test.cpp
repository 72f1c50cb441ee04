/*
 * Exercises the upkeep of the app's state: which folders hold recordings, how forgetting one
 * adjusts the history, how players are paused, and how ffmpeg download events become notices. Each
 * test sets fields directly on an offline state, then makes the call under test. Table rows build
 * a fresh state each, so no field carries over from one row to the next.
 */
#include <gtest/gtest.h>

#include "src/daemon_dirs.h"
#include "src/tests/app_fixture.h"

namespace morvex {
namespace {

using app_testing::AppTest;
namespace fs = std::filesystem;

class UpkeepTest : public AppTest {};

TEST_F(UpkeepTest, RecordingFolders) {
  fs::path fallback = recordings_dir();
  struct Case {
    std::string path;
    std::size_t folders;
  };
  // The first four rows give no folder or spell the fallback differently, and must yield one
  // entry. The trailing and doubled slashes would defeat a plain string comparison.
  const Case cases[] = {
      {"", 1},
      {fallback.string(), 1},
      {fallback.string() + "/", 1},
      {fallback.parent_path().string() + "//recordings", 1},
      {(home / "elsewhere").string(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AppState state = offline();
    state.settings = Settings::defaults();
    state.settings->output.path = c.path;
    std::vector<fs::path> folders = state.recording_folders();
    ASSERT_EQ(folders.size(), c.folders);
    if (c.folders == 2) {
      EXPECT_EQ(folders[0], home / "elsewhere");
      EXPECT_EQ(folders[1], fallback);
    }
  }
}

TEST_F(UpkeepTest, ForgettingLowersTheCountBelowIt) {
  AppState state = offline();
  state.timeline_files = {"/t/a.json", "/t/b.json", "/t/c.json"};
  // The count covers files from the front of the list: a and b are within it, c is not.
  state.history_requested = 2;
  state.history.resize(2);
  state.history[0].recording_id = "a";
  state.history[1].recording_id = "b";
  state.forget_recording("zzz");
  EXPECT_EQ(state.history_requested, 2u);
  EXPECT_EQ(state.timeline_files.size(), 3u);
  // The file at index 0 lies below the count of 2, so the count drops to 1 and still ends just
  // after b. Left at 2, it would take in c, which was not requested.
  state.forget_recording("a");
  EXPECT_EQ(state.history_requested, 1u);
  EXPECT_EQ(state.timeline_files, (std::vector<fs::path>{"/t/b.json", "/t/c.json"}));
  ASSERT_EQ(state.history.size(), 1u);
  EXPECT_EQ(state.history[0].recording_id, "b");
  // By now c is at index 1, which is not below the count of 1, so the count stays.
  state.forget_recording("c");
  EXPECT_EQ(state.history_requested, 1u);
}

TEST_F(UpkeepTest, PauseAllPlayers) {
  AppState state = offline();
  auto video = std::make_shared<tarn::testing::ScriptedPlayer>();
  auto clip = std::make_shared<tarn::testing::ScriptedPlayer>();
  video->playing = clip->playing = true;
  state.review.player = video;
  state.clip = ClipScreenState{edit_state_with_text("c"), "c", clip};
  // Pausing also leaves full screen, and both the review's flag and the applied one have to be
  // cleared.
  state.review.full_screen = state.full_screen_applied = true;
  tarn::HandlerCx cx;
  pause_all_players(state, cx);
  EXPECT_FALSE(video->playing);
  EXPECT_FALSE(clip->playing);
  EXPECT_FALSE(state.review.full_screen);
  EXPECT_FALSE(state.full_screen_applied);
}

TEST_F(UpkeepTest, FfmpegProgressNotices) {
  struct Case {
    const char* name;
    std::optional<Notice> before;
    std::vector<FfmpegFetchEvent> events;
    std::optional<Notice> after;
  };
  using E = FfmpegFetchEvent;
  // The percentage is the first number over the second: 50 of 200 gives 25%, and a total of 0
  // gives 0% instead of dividing by it. Progress leaves an unrelated notice alone, while a failure
  // replaces it.
  const Case cases[] = {
      {"percent",
       std::nullopt,
       {E{E::Progress{50, 200}}},
       Notice{"Downloading ffmpeg for clip exports: 25%", false}},
      {"no total",
       std::nullopt,
       {E{E::Progress{50, 0}}},
       Notice{"Downloading ffmpeg for clip exports: 0%", false}},
      {"another notice stays",
       Notice{"Settings saved", false},
       {E{E::Progress{1, 2}}},
       Notice{"Settings saved", false}},
      {"unpacking then ready",
       std::nullopt,
       {E{E::Unpacking{}}, E{E::Ready{}}},
       Notice{"ffmpeg is ready: clip export works now", false}},
      {"failure replaces anything",
       Notice{"Settings saved", false},
       {E{E::Failed{"no net"}}},
       Notice{"no net", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = offline();
    state.notice = c.before;
    {
      // The sender is destroyed at the end of this block, before the update runs. Even the rows
      // that end on progress expect the receiver to be dropped afterwards.
      auto [sender, receiver] = base::channel<FfmpegFetchEvent>();
      for (const FfmpegFetchEvent& e : c.events)
        sender.send(e);
      state.ffmpeg_rx = std::move(receiver);
    }
    tarn::HandlerCx cx;
    EXPECT_TRUE(app_update(state, 0.0, cx));
    EXPECT_EQ(state.notice, c.after);
    EXPECT_FALSE(state.ffmpeg_rx);
  }
}

}  // namespace
}  // namespace morvex
