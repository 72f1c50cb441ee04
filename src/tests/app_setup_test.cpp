#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "morvex_programs.h"
#include "src/tests/app_driver.h"
#include "tarn/tooling/dev_options.h"
#include "testing/command_run.h"
#include "testing/fake_recorder.h"
#include "testing/fake_watcher.h"
#include "testing/private_bus.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeRecorder;
using testing::FakeRequest;

std::vector<std::string> commands_after(const FakeRecorder& recorder, std::size_t count) {
  std::vector<std::string> commands;
  for (int i = 0; i < 2500 && commands.size() < count; ++i) {
    commands.clear();
    for (const FakeRequest& r : recorder.requests())
      if (!r.command.empty()) commands.push_back(r.command);
    if (commands.size() < count) std::this_thread::sleep_for(2ms);
  }
  return commands;
}

// The settings form should fill before the first status arrives, so the
// settings go first; the history load starts between them.
TEST(AppSetup, QueuesTheFirstRequestsInOrder) {
  PrivateWorld world;
  FakeRecorder recorder{world.dir / "rd"};
  recorder.on_any([](const FakeRequest& r) { return FakeAnswer::no_data(r); });
  std::filesystem::create_directories(world.dir / "app");
  ScopedArgs args{{"morvex", "--snap=x"}};
  AppState state(
      DaemonClient::spawn(false, DaemonLink{IpcConfig{world.dir / "rd", 10s, 1ms},
                                            DaemonLaunch{world.dir / "app", 50ms, 1ms}}));
  auto wakes = std::make_shared<std::atomic<int>>(0);
  app_setup(state, [wakes] { ++*wakes; });

  // The worker's own start-up asks for the status before the queued jobs.
  EXPECT_EQ(commands_after(recorder, 5),
            (std::vector<std::string>{"getStatus", "getSettings", "getStatus", "getEncoders",
                                      "getAudioDevices"}));
  EXPECT_TRUE(state.history_rx) << "the history loader started";
  ASSERT_TRUE(state.waker);
  EXPECT_TRUE(state.image_cache);
  EXPECT_TRUE(state.portraits);
  (*state.waker)();
  EXPECT_GE(wakes->load(), 1);
}

TEST(AppSetup, ToolingRunsHaveNoTray) {
  struct Case {
    std::vector<std::string> args;
    bool tray_tried;
  };
  const Case cases[] = {{{"--snap=demo"}, false}, {{"--hidden"}, true}};
  // A session bus with no tray host on it.
  ::testing::PrivateBus bus;
  bus.export_as(os::bus::BusKind::Session);
  for (const Case& c : cases) {
    PrivateWorld world;
    AppDriver app{c.args};
    ::testing::internal::CaptureStderr();
    app.setup();
    // The tray starts on a thread of its own; its answer comes within
    // the tray's own limit.
    if (app.state().tray_start_rx) {
      auto answer = app.state().tray_start_rx->recv_timeout(10s);
      EXPECT_TRUE(answer && !*answer) << "the start answers that there is no tray";
    }
    std::string printed = ::testing::internal::GetCapturedStderr();
    // The portrait thread may print beside it.
    EXPECT_EQ(printed.find("tray icon unavailable: no system tray on this platform\n") !=
                  std::string::npos,
              c.tray_tried)
        << c.args[0] << ": " << printed;
    EXPECT_FALSE(app.state().tray_rx);
    EXPECT_FALSE(app.state().tray);
  }
}

// A tray host that never answers holds up only the tray: the setup, and
// the first window after it, go on while the tray's start waits for the
// host, and the start then answers that there is no tray.
TEST(AppSetup, ATrayHostThatNeverAnswersHoldsUpOnlyTheTray) {
  ::testing::PrivateBus bus;
  bus.export_as(os::bus::BusKind::Session);
  ::testing::FakeWatcher watcher(bus);
  watcher.peer().stall();
  PrivateWorld world;
  AppDriver app{{"--hidden"}};
  ::testing::internal::CaptureStderr();
  app.setup();
  ASSERT_TRUE(app.state().tray_start_rx);
  EXPECT_FALSE(app.state().tray_start_rx->try_recv()) << "the setup waited for the tray host";
  auto answer = app.state().tray_start_rx->recv_timeout(10s);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answer && !*answer);
  EXPECT_NE(printed.find("tray icon unavailable: "), std::string::npos) << printed;
  EXPECT_FALSE(app.state().tray);
}

// The driver's runtime calls the update callback on each frame.
TEST(AppDriver, FramesRunTheUpdateCallback) {
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};
  app.setup();
  app.state().notice = Notice{"old", false};
  app.frame(0.016);
  app.frame(0.016);
  EXPECT_GT(app.state().last_status_poll, -10.0) << "the first update polls the status";
}

struct ProcessRun {
  std::string out;
  std::string err;
  int code = -1;
};

ProcessRun run_morvex(const PrivateWorld& world, const std::string& args) {
  std::string err_file = (world.dir / "stderr.txt").string();
  // The notification identity's desktop entry goes into the world too.
  // Without a display the windowed run ends where its event loop would
  // start.
  std::string command = "env -u DISPLAY RECORD_DAEMON_HOME='" + (world.dir / "home").string() +
                        "' XDG_DATA_HOME='" + (world.dir / "data").string() + "' '" + MORVEX_EXE +
                        "' " + args + " 2>'" + err_file + "'";
  const testing::CommandRun ran = testing::run_command(command);
  ProcessRun result{.out = ran.out, .err = {}, .code = ran.code};
  std::ifstream err(err_file);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

TEST(ProgramEntry, ModeScansAndTheWindowedRun) {
  struct Case {
    std::string args;
    int code;
    std::string out;
    std::string err_end;
  };
  const Case cases[] = {
      {"--games --probe", 0, "0 timelines\n", ""},
      {"--probe --games", 0, "0 timelines\n", ""},
      {"--games=1", 1, "", "event loop: x11 not available\n"},
      {"", 1, "", "event loop: x11 not available\n"},
      {"--hidden --hidden", 1, "", "event loop: x11 not available\n"},
      {"--snap=demo", 1, "", "event loop: x11 not available\n"},
      {"--snapshot", 1, "", "event loop: x11 not available\n"},
      {"--snap", 2, "", "--snap needs a value\n"},
      {"--help", 0, "", std::string(tarn::kDevUsage) + "\n"},
      {"-h --snap out.png", 0, "", std::string(tarn::kDevUsage) + "\n"},
      {"--snap out.png", 1, "",
       "this build has no agent tooling (--snap, --tree, --script, --trace, --strip, --video, "
       "...); a build made with tarn's tooling feature has it, and debug builds always do\n"},
  };
  for (const Case& c : cases) {
    PrivateWorld world;
    ProcessRun ran = run_morvex(world, c.args);
    EXPECT_EQ(ran.code, c.code) << c.args;
    EXPECT_EQ(ran.out, c.out) << c.args;
    EXPECT_TRUE(ran.err.ends_with(c.err_end)) << c.args << ": " << ran.err;
    // The usage text is the whole output.
    if (c.err_end.starts_with("usage: ")) {
      EXPECT_EQ(ran.err, c.err_end) << c.args;
    }
    if (c.args.find("--games") != 0 && c.args.find("--probe") != 0) {
      EXPECT_EQ(ran.err.find("notifications unavailable"), std::string::npos)
          << c.args << ": " << ran.err;
    }
  }
}

}  // namespace
}  // namespace morvex::app_testing
