/*
 * Checks how a recorder is found, started and waited for. ensure_daemon_running pings first,
 * starts a program if nothing answers and then pings until a deadline; find_daemon_exe and
 * start_daemon_process are also tested alone. Shell scripts stand in for the recorder and leave a
 * "started" file as the trace of a launch, and the last test runs the real program. The socket,
 * logs and programs live below one scratch folder, which the environment variables point to.
 */
#include "src/daemon.h"

#include <gtest/gtest.h>

#include <thread>

#include "morvex_programs.h"
#include "platform/os/read_file.h"
#include "testing/fake_recorder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeMode;
using testing::FakeRecorder;
using testing::FakeRequest;
using testing::ScopedEnv;

// A scratch recorder world: its own data folder, runtime folder and an
// application folder with no recorder in it.
class DaemonTest : public ::testing::Test {
 protected:
  // Must come before the two variables, which take their values from it and are restored before
  // the folder is removed.
  testing::TempFolder dir_;
  ScopedEnv home_{"RECORD_DAEMON_HOME", (dir_ / "home").native()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path().native()};

  DaemonLaunch launch(std::filesystem::path exe_dir) {
    std::filesystem::create_directories(exe_dir);
    return DaemonLaunch{std::move(exe_dir), 20s, 5ms};
  }

  // An executable shell script that notes its arguments and folder.
  std::filesystem::path script(std::string_view name, std::string_view body) {
    auto path = dir_.write(name, "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  std::filesystem::path noting_script(std::string_view name) {
    // Written aside and renamed, so that the file is whole once it exists.
    std::string started = (dir_ / "started").native();
    // The note is one line: the script's working folder, a space, then its arguments.
    return script(name, "echo \"$(pwd) $*\" > \"" + started + ".tmp\" && mv \"" + started +
                            ".tmp\" \"" + started + "\"");
  }

  // Waits for about 2 s at most. A file that never appears gives an empty string, so the caller's
  // comparison fails instead of the test hanging.
  std::string wait_for_file(const std::filesystem::path& path) {
    for (int i = 0; i < 400 && !std::filesystem::exists(path); ++i) {
      std::this_thread::sleep_for(5ms);
    }
    return os::read_file(path).value_or("");
  }
};

TEST_F(DaemonTest, AnsweringRecorderIsLeftAlone) {
  FakeRecorder recorder(IpcConfig::from_env().pipe);
  recorder.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::data(r, {}); });
  // A program that could be started is put in place on purpose: if it were launched, the "started"
  // file would give it away.
  noting_script("app/record-daemon");
  EXPECT_TRUE(ensure_daemon_running(IpcConfig::from_env(), launch(dir_ / "app")));
  EXPECT_EQ(recorder.requests().size(), 1u);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "started"));
}

TEST_F(DaemonTest, NoProgramAnywhere) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ensure_daemon_running(IpcConfig::from_env(), launch(dir_ / "app")),
            base::err("record-daemon was not found next to the app or in record-daemon/target"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "nothing is waited for";
  EXPECT_EQ(start_daemon_process(DaemonLaunch{}).error(),
            "record-daemon was not found next to the app or in record-daemon/target");
}

TEST_F(DaemonTest, TheWorkingFolderIsNeverSearched) {
  noting_script("cwd/record-daemon/target/release/record-daemon");
  std::filesystem::path old = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back before the result is
  // checked.
  std::filesystem::current_path(dir_ / "cwd");
  auto result = start_daemon_process(launch(dir_ / "app"));
  std::filesystem::current_path(old);
  EXPECT_FALSE(result);
}

TEST_F(DaemonTest, ProgramBesideTheAppWinsAndGetsItsArguments) {
  auto beside = noting_script("pkg/bin/record-daemon");
  noting_script("pkg/resources/record-daemon");
  EXPECT_EQ(start_daemon_process(launch(dir_ / "pkg/bin")), beside);
  auto log = dir_ / "home/data/logs/daemon.log";
  // The program runs in its own folder, not in that of the test, and gets the log path as an
  // absolute one.
  EXPECT_EQ(wait_for_file(dir_ / "started"),
            (dir_ / "pkg/bin").native() + " --foreground --log-file " + log.native() + "\n");
  // The script never touches this folder, so it was made by the start itself.
  EXPECT_TRUE(std::filesystem::is_directory(log.parent_path()));
}

TEST_F(DaemonTest, ResourcesFolderIsTheSecondCandidate) {
  auto resources = noting_script("pkg/resources/record-daemon");
  EXPECT_EQ(start_daemon_process(launch(dir_ / "pkg/bin")), resources);
  EXPECT_EQ(wait_for_file(dir_ / "started").substr(0, resources.parent_path().native().size()),
            resources.parent_path().native());
}

TEST_F(DaemonTest, DevelopmentBuildsAreFoundAboveTheApp) {
  auto debug = noting_script("x/record-daemon/target/debug/record-daemon");
  std::filesystem::create_directories(dir_ / "x/target/debug");
  // The search climbs from the app's folder: from x/target/debug it reaches x, where
  // record-daemon/target is found. The debug build is taken only until a release build exists.
  EXPECT_EQ(find_daemon_exe(dir_ / "x/target/debug"), debug);
  auto release = noting_script("x/record-daemon/target/release/record-daemon");
  EXPECT_EQ(find_daemon_exe(dir_ / "x/target/debug"), release);
  EXPECT_EQ(find_daemon_exe(dir_ / "x/1/2/3/4/5"), release) << "start and five parents";
  // From x/1/2/3/4/5 the fifth parent is x, but from one folder deeper it is x/1, so the build is
  // out of reach. These folders do not exist, so the climb works on the path alone.
  EXPECT_EQ(find_daemon_exe(dir_ / "x/1/2/3/4/5/6"), std::nullopt);
  EXPECT_EQ(start_daemon_process(launch(dir_ / "x/target/debug")), release);
  // The started script writes into this test's folder: it must be done
  // before the folder is removed.
  EXPECT_NE(wait_for_file(dir_ / "started"), "");
}

TEST_F(DaemonTest, ProgramThatCannotStart) {
  // Written without the execute permission: the file is found, so the error comes from starting it
  // and not from the search.
  dir_.write("app/record-daemon", "not a program");
  EXPECT_EQ(start_daemon_process(launch(dir_ / "app")),
            base::err("cannot start record-daemon: Permission denied (os error 13)"));
}

TEST_F(DaemonTest, SilentRecorderTimesOut) {
  script("app/record-daemon", "exit 0");
  DaemonLaunch quick = launch(dir_ / "app");
  // The message below still says 30 s, as its text does not follow the deadline in use.
  quick.answer_deadline = 30ms;
  EXPECT_EQ(ensure_daemon_running(IpcConfig::from_env(), quick),
            base::err("record-daemon did not answer within 30 s"));
}

TEST_F(DaemonTest, ASocketThatIsThereButFailsNamesTheCause) {
  IpcConfig config = IpcConfig::from_env();
  // Keeps each ping to a silent peer short; it has to run out before the cause can be named.
  config.request_timeout = 200ms;
  struct Case {
    std::string name;
    std::optional<FakeMode> peer;
    bool program;
    std::string message;
  };
  const std::string not_found =
      "record-daemon was not found next to the app or in record-daemon/target";
  const std::string silent = "record-daemon did not answer within 30 s";
  // Without a socket the message stands alone. When a peer accepts but stays silent, the cause of
  // the failed ping is added after a colon, both when no program is found and when the started one
  // never answers.
  const Case cases[] = {
      {"no socket", std::nullopt, false, not_found},
      {"a silent peer", FakeMode::serve, false, not_found + ": the daemon did not answer in time"},
      {"a silent peer after the start", FakeMode::serve, true,
       silent + ": the daemon did not answer in time"},
  };
  for (const Case& c : cases) {
    // Lives for one round, so the socket is free again before the next case.
    std::optional<FakeRecorder> peer;
    if (c.peer) {
      peer.emplace(config.pipe, *c.peer);
      peer->on_any([](const FakeRequest&) { return FakeAnswer::never(); });
    }
    // Clears the script of an earlier case, so that "no program" holds whatever the order of the
    // cases.
    std::filesystem::remove_all(dir_ / "app");
    if (c.program) script("app/record-daemon", "exit 0");
    DaemonLaunch quick = launch(dir_ / "app");
    quick.answer_deadline = 30ms;
    EXPECT_EQ(ensure_daemon_running(config, quick), base::err(c.message)) << c.name;
  }
}

TEST_F(DaemonTest, StartedRecorderIsWaitedForUntilItAnswers) {
  std::filesystem::create_directories(dir_ / "app");
  // The link puts the real recorder beside the app, where the search looks first.
  std::filesystem::create_symlink(RECORD_DAEMON_EXE, dir_ / "app/record-daemon");
  IpcConfig config = IpcConfig::from_env();
  ASSERT_EQ(ensure_daemon_running(config, launch(dir_ / "app")), base::Result<void>());
  EXPECT_TRUE(ping_daemon(config));
  // Ends the recorder started above, which would otherwise outlive the test.
  EXPECT_TRUE(ipc_request(config, CommandName::shutdown, std::nullopt));
  auto logs = std::filesystem::directory_iterator(dir_ / "home/data/logs");
  ASSERT_NE(logs, std::filesystem::directory_iterator());
  // A dated name such as daemon.2025-03-08.log fits, while the plain daemon.log handed over at the
  // start would not.
  EXPECT_TRUE(logs->path().filename().native().starts_with("daemon.2")) << logs->path();
}

}  // namespace
}  // namespace morvex
