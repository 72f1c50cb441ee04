/*
 * Checks how the process arguments steer start-up: the predicates that look for flags, the filter
 * that strips "--hidden", and the AppState that app_init builds. The argument list is shared by
 * the whole process, so a test sets it with set_process_args before it calls a predicate or
 * app_init, and both fixtures put a plain {"morvex"} back afterwards. The filter takes its list as
 * a parameter and needs no fixture.
 */
#include <gtest/gtest.h>

#include "src/app/app_init.h"
#include "src/app/demo/demo.h"
#include "src/app/process_args.h"
#include "src/ffmpeg_fetch.h"
#include "src/tests/app_fixture.h"
#include "testing/fake_recorder.h"

namespace morvex {
namespace {

using app_testing::AppTest;

class ArgsTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT ends the test early, so one test's flags can't reach the next.
  ~ArgsTest() override { set_process_args({"morvex"}); }
};

TEST_F(ArgsTest, ToolingFlags) {
  struct Case {
    std::vector<std::string> args;
    bool tooling;
  };
  // A flag counts bare or with "=value", and the value may hold another "=". A longer word such as
  // "--snapshot" doesn't match, and neither does a flag in the first place, where the program's
  // name belongs.
  const Case cases[] = {
      {{"morvex", "--snap=x"}, true},
      {{"morvex", "--snap"}, true},
      {{"morvex", "--snapshot"}, false},
      {{"--snap"}, false},
      {{"morvex", "--video=a=b"}, true},
      {{"morvex", "x", "--html"}, true},
      {{"morvex", "--live", "--hidden"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    set_process_args(c.args);
    EXPECT_EQ(has_tooling_flag(), c.tooling);
  }
}

TEST_F(ArgsTest, WholeArgumentsOnly) {
  // No program name here: "--live" is found at index 0, a place has_tooling_flag passes over.
  set_process_args({"--live", "--hidden=1"});
  EXPECT_TRUE(has_whole_argument("--live"));
  EXPECT_FALSE(has_whole_argument("--hidden"));
}

TEST(AppArgsWithoutHidden, DropsEveryHiddenAndKeepsTheOrder) {
  struct Case {
    std::vector<std::string> args, kept;
    bool hidden;
  };
  // The match is exact and case-sensitive, and index 0 is filtered like the rest: {"--hidden"}
  // leaves an empty list with hidden set.
  const Case cases[] = {
      {{"morvex", "--hidden", "--live", "--hidden"}, {"morvex", "--live"}, true},
      {{"morvex", "--hidden=1", "--Hidden"}, {"morvex", "--hidden=1", "--Hidden"}, false},
      {{"--hidden"}, {}, true},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    ArgsWithoutHidden out = app_args_without_hidden(c.args);
    EXPECT_EQ(out.args, c.kept);
    EXPECT_EQ(out.hidden, c.hidden);
  }
}

class InitTest : public AppTest {
 protected:
  // Members are built in this order after the AppTest base, so `home` is ready here and both
  // variables are set before the recorder is constructed.
  testing::ScopedEnv runtime{"XDG_RUNTIME_DIR", home.path().string()};
  // A download that fails at once instead of reaching the network.
  testing::ScopedEnv ffmpeg_url{"MORVEX_FFMPEG_URL", "http://127.0.0.1:1/ffmpeg.tar.xz"};
  ::testing::FakeRecorder recorder{home / "record-daemon-scratch"};
  ~InitTest() override { set_process_args({"morvex"}); }
};

TEST_F(InitTest, NormalRunsDemoRunsAndTheDownload) {
  // The rows that expect a download hold only while ffmpeg is missing.
  if (!ffmpeg_missing()) GTEST_SKIP() << "an ffmpeg lies beside the test program";
  recorder.on_any([](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, json::Value::object());
  });
  struct Case {
    std::vector<std::string> args;
    bool demo;
    bool downloads;
  };
  // A tooling flag gives demo data unless "--live" is present as a whole argument, and it stops
  // the download either way. "--hidden" stops the download too, but "--hidden=1" doesn't.
  const Case cases[] = {
      {{"morvex"}, false, true},
      {{"morvex", "--snap=x"}, true, false},
      {{"morvex", "--snap=x", "--live"}, false, false},
      {{"morvex", "--snap=x", "--live=1"}, true, false},
      {{"morvex", "--hidden"}, false, false},
      {{"morvex", "--hidden=1"}, false, true},
  };
  // The wait below is bounded at 500 × 10 ms = 5 s; after that the case runs regardless.
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    // Let an earlier case's download finish first.
    for (int i = 0; i < 500 && ffmpeg_downloading(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    set_process_args(c.args);
    AppState state = app_init();
    EXPECT_EQ(state.demo, c.demo);
    EXPECT_EQ(state.ffmpeg_rx.has_value(), c.downloads);
    EXPECT_EQ(state.screen, Screen::History);
    EXPECT_EQ(state.last_status_poll, -10.0);
    EXPECT_EQ(state.theme, 1);
    EXPECT_EQ(state.history_filter, kAllQueues);
    EXPECT_EQ(state.history_loaded, c.demo);
    EXPECT_EQ(state.history.size(), c.demo ? 2u : 0u);
    if (c.downloads) {
      // The download fails; its failure arrives as an error notice.
      EXPECT_TRUE(update_until(state, [&] { return !state.ffmpeg_rx; }));
      // Fatal, because the next line dereferences the notice.
      ASSERT_TRUE(state.notice);
      EXPECT_TRUE(state.notice->is_error);
    }
  }
}

TEST_F(InitTest, DemoData) {
  set_process_args({"morvex", "--snap=demo"});
  AppState state = app_init();
  ASSERT_TRUE(state.demo);
  EXPECT_EQ(state.status.status, "monitoring");
  EXPECT_TRUE(state.status.client_connected);
  EXPECT_TRUE(state.connected);
  EXPECT_TRUE(state.clips_loaded);
  // Fatal, because the entries are indexed next.
  ASSERT_EQ(state.history.size(), 2u);
  EXPECT_EQ(state.history[0].recording_id, "demo-1");
  EXPECT_EQ(state.history[1].recording_id, "demo-2");
  std::vector<std::pair<std::string, std::uint64_t>> clips;
  for (const ClipEntry& clip : state.clips)
    clips.emplace_back(clip.name, clip.size);
  EXPECT_EQ(clips, (std::vector<std::pair<std::string, std::uint64_t>>{{"demo-1-clip", 22'000'000},
                                                                       {"baron-steal", 9'400'000},
                                                                       {"demo-2-clip", 15'800'000},
                                                                       {"pentakill", 31'200'000}}));
  EXPECT_TRUE(state.clips[0].path.empty());
  ASSERT_TRUE(state.settings);
  EXPECT_EQ(state.settings->audio.capture_apps.size(), 2u);
  EXPECT_TRUE(state.settings_form.loaded);
  // at() throws on an absent key, so the demo must list spotify.exe even though it isn't running.
  EXPECT_TRUE(state.running_processes.at("discord.exe").running);
  EXPECT_FALSE(state.running_processes.at("spotify.exe").running);
  EXPECT_EQ(state.encoders.current, "jim_nvenc");
  EXPECT_EQ(state.audio_devices.output_devices.size(), 2u);
}

TEST_F(InitTest, DemoClipAges) {
  // Taken before the entry is made, so the age comes out slightly under 3 h = 10800 s; the 5 s
  // tolerance absorbs that.
  auto before = std::chrono::file_clock::now();
  ClipEntry clip = demo_clip_entry("x", 3, 7);
  auto age = before - *clip.modified;
  EXPECT_NEAR(std::chrono::duration<double>(age).count(), 3 * 3600.0, 5.0);
  EXPECT_FALSE(clip.thumbnail);
}

}  // namespace
}  // namespace morvex
