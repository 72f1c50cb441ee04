/*
 * Drives a DaemonClient against a fake recorder that listens in a scratch folder, and checks the
 * replies it hands back. Jobs go in through send and are carried out on a worker thread, so the
 * tests poll drain_replies until enough replies are there. A live client connects by itself first:
 * reply 0 belongs to that connect, and a test that sends n jobs waits for n + 1 replies. Answers
 * are registered with the recorder before the spawn, because the first ping may arrive at once. In
 * demo mode there is no worker and nothing is answered.
 */
#include "src/daemon_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "testing/fake_recorder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeRecorder;
using testing::FakeRequest;

// Whether any thread of this process carries `name`.
bool thread_named(const std::string& name) {
  // Linux lists the threads of the process as folders here, and each comm file holds the thread's
  // name and a newline, which getline drops. The kernel keeps at most 15 characters of a name, so
  // a longer one would never match. A thread that ends during the walk leaves the text empty,
  // which matches no real name.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    std::getline(comm, text);
    if (text == name) return true;
  }
  return false;
}

class DaemonClientTest : public ::testing::Test {
 protected:
  // The order of these members matters: the variable and the recorder take paths below dir_, so it
  // is built first and removed last.
  testing::TempFolder dir_;
  testing::ScopedEnv home_{"RECORD_DAEMON_HOME", (dir_ / "home").native()};
  FakeRecorder recorder_{dir_ / "rd"};

  DaemonClientTest() {
    // Each command answers with its own name.
    recorder_.on_any([](const FakeRequest& r) { return FakeAnswer::data(r, r.command); });
  }

  // The app folder is left empty, so a client that gets no answer finds no program to start there.
  // The short launch times keep a failing start from holding up the test.
  DaemonLink link() {
    std::filesystem::create_directories(dir_ / "app");
    return DaemonLink{IpcConfig{dir_ / "rd", 10s, 1ms}, DaemonLaunch{dir_ / "app", 50ms, 1ms}};
  }

  // Drains until `count` replies have arrived.
  static std::vector<DaemonReply> collect(const DaemonClient& client, std::size_t count) {
    // A drain takes the replies away from the client, so they are gathered here over several
    // rounds. The sleeps add up to about 2 s at most; after that the list is returned short, which
    // is why callers assert its size before they index it.
    std::vector<DaemonReply> all;
    for (int i = 0; i < 1000 && all.size() < count; ++i) {
      for (DaemonReply& reply : client.drain_replies())
        all.push_back(std::move(reply));
      if (all.size() < count) std::this_thread::sleep_for(2ms);
    }
    return all;
  }
};

TEST_F(DaemonClientTest, RepliesComeBackInJobOrderAfterTheFirstConnect) {
  // The waker holds its own reference, so the counter stays valid even if a wake comes after the
  // test body has ended.
  auto wakes = std::make_shared<std::atomic<int>>(0);
  DaemonClient client = DaemonClient::spawn(false, link());
  client.set_waker([wakes] { ++*wakes; });
  client.send(DaemonOp::GetSettings, CommandName::getSettings);
  // Operation and command differ here: the reply carries the operation GetStatus but the data
  // "shutdown", which shows that the second argument chooses what is sent.
  client.send(DaemonOp::GetStatus, CommandName::shutdown);
  client.send(DaemonOp::RemoveAudioSource, Command::remove_audio_source("s1"));
  client.send(DaemonOp::UpdateSettings, CommandName::updateSettings, json::Value::object());
  // The fake answers this one with "getStatus", yet null is expected below: a Connect reply drops
  // the recorder's data.
  client.send(DaemonOp::Connect, CommandName::getStatus);

  auto replies = collect(client, 6);
  ASSERT_EQ(replies.size(), 6u);
  struct Expected {
    DaemonOp op;
    json::Value data;
  };
  const Expected expected[] = {
      {DaemonOp::Connect, nullptr},
      {DaemonOp::GetSettings, "getSettings"},
      {DaemonOp::GetStatus, "shutdown"},
      {DaemonOp::RemoveAudioSource, "removeAudioSource"},
      {DaemonOp::UpdateSettings, "updateSettings"},
      {DaemonOp::Connect, nullptr},
  };
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i].op, expected[i].op) << i;
    ASSERT_TRUE(replies[i].result) << replies[i].result.error();
    EXPECT_EQ(*replies[i].result, expected[i].data) << i;
  }
  // Request 0 is the first ping, so index 4 is the fourth job sent. Its empty object must go out
  // as a payload and not be left out.
  EXPECT_EQ(recorder_.requests()[4].message["payload"], json::Value::object());
  EXPECT_GE(wakes->load(), 5) << "the first reply may come before the waker is set";
  EXPECT_TRUE(client.drain_replies().empty());
}

// A failed job becomes a reply with an error and does not stop the worker, so the ReadLog job
// behind it still runs. That one fails by itself, since the scratch home has no logs folder.
TEST_F(DaemonClientTest, FailuresComeBackAsTheirJobsReplies) {
  recorder_.on("startRecording",
               [](const FakeRequest& r) { return FakeAnswer::failure(r, "no game"); });
  DaemonClient client = DaemonClient::spawn(false, link());
  client.send(DaemonOp::StartRecording, CommandName::startRecording);
  client.send(DaemonOp::ReadLog, CommandName::getStatus);
  auto replies = collect(client, 3);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1].op, DaemonOp::StartRecording);
  EXPECT_EQ(replies[1].result, base::err("no game"));
  EXPECT_EQ(replies[2].op, DaemonOp::ReadLog);
  EXPECT_EQ(replies[2].result, base::err("the recorder has written no log yet"));
}

TEST_F(DaemonClientTest, SettingsRepliesComeBackReadStraightOrAsTheirData) {
  Settings settings = Settings::defaults();
  settings.video.frame_rate = 30;
  const json::Value payload = settings.to_value().value();
  recorder_.on("getSettings", [&](const FakeRequest& r) {
    return FakeAnswer::data(r, {{"settings", payload}});
  });
  recorder_.on("resetSettings", [&](const FakeRequest& r) { return FakeAnswer::data(r, payload); });
  DaemonClient client = DaemonClient::spawn(false, link());
  client.send(DaemonOp::GetSettings, CommandName::getSettings);
  client.send(DaemonOp::ResetSettings, CommandName::resetSettings);
  auto replies = collect(client, 3);
  ASSERT_EQ(replies.size(), 3u);
  // Settings found under the "settings" key arrive typed, and the JSON result is then null, so a
  // caller must look at the settings field first.
  EXPECT_EQ(replies[1].result, base::Result<json::Value>(json::Value(nullptr)));
  EXPECT_EQ(replies[1].settings, settings);
  // Settings that are the data itself are left to the value path.
  EXPECT_EQ(replies[2].result, base::Result<json::Value>(payload));
  EXPECT_FALSE(replies[2].settings);
}

TEST_F(DaemonClientTest, LogTailComesBackAsText) {
  dir_.write("home/data/logs/daemon.1.log", "\x1b[32mready\x1b[0m\n");
  DaemonClient client = DaemonClient::spawn(false, link());
  client.send(DaemonOp::ReadLog, CommandName::getStatus);
  auto replies = collect(client, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].result, base::Result<json::Value>(json::Value("ready")));
  // ReadLog reads the file itself: the getStatus command passed with it is never sent.
  EXPECT_TRUE(recorder_.requests().size() == 1) << "only the first ping reached the recorder";
}

// The socket path does not exist and the app folder is empty. The first connect therefore tries to
// start a program and reports that none was found, while the later job reports the plain connect
// error, so a job does not repeat the search.
TEST_F(DaemonClientTest, NoRecorderAnywhereFailsTheFirstConnect) {
  DaemonLink nowhere = link();
  nowhere.config.pipe = dir_ / "absent";
  DaemonClient client = DaemonClient::spawn(false, nowhere);
  client.send(DaemonOp::GetStatus, CommandName::getStatus);
  auto replies = collect(client, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].result,
            base::err("record-daemon was not found next to the app or in record-daemon/target"));
  EXPECT_EQ(replies[1].result,
            base::err("cannot connect to daemon: No such file or directory (os error 2)"));
}

TEST_F(DaemonClientTest, QueuedJobsAreCarriedOutAfterTheClientIsGone) {
  recorder_.on("getStatus", [](const FakeRequest& r) {
    std::this_thread::sleep_for(20ms);
    return FakeAnswer::no_data(r);
  });
  {
    // The client leaves this block while the recorder is probably still holding the first ping for
    // 20 ms. The three queued jobs must arrive all the same, giving 1 + 3 = 4 requests.
    DaemonClient client = DaemonClient::spawn(false, link());
    for (int i = 0; i < 3; ++i)
      client.send(DaemonOp::Shutdown, CommandName::shutdown);
  }
  for (int i = 0; i < 500 && recorder_.requests().size() < 4; ++i)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(recorder_.requests().size(), 4u);
}

TEST_F(DaemonClientTest, DemoModeContactsNothing) {
  // Workers of earlier tests in this process end once their queues are empty.
  for (int i = 0; i < 2000 && thread_named("daemon-ipc"); ++i)
    std::this_thread::sleep_for(1ms);
  DaemonClient client = DaemonClient::spawn(true, link());
  client.send(DaemonOp::GetStatus, CommandName::getStatus);
  // Gives a stray worker time to show itself; without the pause the checks below could pass too
  // early.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(client.drain_replies().empty());
  EXPECT_TRUE(recorder_.requests().empty());
  EXPECT_FALSE(thread_named("daemon-ipc"));
}

TEST_F(DaemonClientTest, WorkerThreadIsNamed) {
  // The first ping is held until the thread has been seen.
  auto release = std::make_shared<std::atomic<bool>>(false);
  recorder_.on("getStatus", [release](const FakeRequest& r) {
    // The bound of 2000 rounds lets the ping end even if the thread is never seen, so a failure
    // cannot hang the test.
    for (int i = 0; i < 2000 && !*release; ++i)
      std::this_thread::sleep_for(1ms);
    return FakeAnswer::no_data(r);
  });
  DaemonClient client = DaemonClient::spawn(false, link());
  bool seen = false;
  for (int i = 0; i < 1000 && !seen; ++i) {
    seen = thread_named("daemon-ipc");
    if (!seen) std::this_thread::sleep_for(1ms);
  }
  *release = true;
  EXPECT_TRUE(seen);
  collect(client, 1);
}

TEST(DaemonClientWaker, ASecondWakerReplacesAndReleasesTheFirst) {
  DaemonClient client = DaemonClient::spawn(true);
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  client.set_waker([first] {});
  // One reference is the test's own and one sits in the stored waker. Replacing the waker must
  // destroy the old function, or whatever it captured would live on with the client.
  EXPECT_EQ(first.use_count(), 2);
  client.set_waker([second] {});
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 2);
}

TEST(DaemonClientWaker, WakeUiCallsTheStoredFunctionOnly) {
  WakerSlot slot;
  // The slot is still empty, and waking it must simply do nothing.
  DaemonClient::wake_ui(slot);
  int calls = 0;
  slot.wake = [&] { ++calls; };
  DaemonClient::wake_ui(slot);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace morvex
