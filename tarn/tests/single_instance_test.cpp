/*
 * Checks how a second launch of an app hands its arguments to the instance already running: the
 * message's bytes, acting once per launch id, and the exchange over a local socket.
 * single_instance_or_hand_over returns true when the caller now serves the name and false when the
 * launch went to the holder. The tests call it twice in one process, which so plays both primary
 * and second launch. The primary records launches beside the test, so their arrival is awaited,
 * not assumed.
 */
#include "tarn/app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/local_socket.h"
#include "tarn/runtime/open_url/instance_message.h"
#include "tarn/window/launch_forwarding.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

using Args = std::vector<std::string>;

// Builds a 16-byte magic that includes its NUL, the length in four bytes, lowest first (10 becomes
// 0A 00 00 00), and the payload. The length is passed separately so that a test can state one that
// does not match.
std::string v2(std::string_view payload, std::uint32_t length) {
  // The explicit 16 keeps the NUL, at which a plain C string would end.
  std::string bytes("tarn-instance 2\0", 16);
  for (int i = 0; i < 4; ++i)
    bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes + std::string(payload);
}

TEST(InstanceMessageTest, ReadsWholeMessagesAndRejectsTheRest) {
  // "/p", a NUL and seven a's make 10 bytes, so a length of 10 ends right after the first argument
  // and the other 20 bytes are ignored.
  const std::string thirty("/p\0aaaaaaa\0bbbbbbbbbbbbbbbbbbb", 30);
  // One byte over 1 MiB (1048576), and complete, so only its size can get it rejected.
  const std::string huge = v2(std::string(1048577, 'x'), 1048577);
  struct Case {
    const char* name;
    std::string bytes;
    bool ended;
    std::optional<Args> args;
    bool wants_answer;
  };
  // The first string is the program's path and is dropped. In the NUL-run row that first string is
  // empty, so "/p" stays as an argument. Version 1 carries no length: it is complete only when the
  // stream ends, and it wants no answer.
  const Case cases[] = {
      {"v2 length 10 over 30 bytes", v2(thirty, 10), false, Args{"aaaaaaa"}, true},
      {"v1 to the end", std::string("tarn-instance 1\0/p\0a\0b", 22), true, Args{"a", "b"}, false},
      {"NUL runs give no empty argument", v2(std::string("\0/p\0\0a\0\0", 8), 8), false,
       Args{"/p", "a"}, true},
      {"cut before its length", v2("/p\0a", 40).substr(0, 24), true, std::nullopt, false},
      {"over 1 MiB", huge, false, std::nullopt, false},
      {"no magic", std::string(40, 'z'), true, std::nullopt, false},
      {"not UTF-8", v2(std::string("/p\0\xff", 4), 4), false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    InstanceRead read = read_instance_message(c.bytes, c.ended);
    const auto* message = std::get_if<InstanceMessage>(&read);
    if (!c.args) {
      EXPECT_TRUE(std::holds_alternative<instance_read::Rejected>(read)) << c.name;
      continue;
    }
    ASSERT_TRUE(message) << c.name;
    EXPECT_EQ(message->args, *c.args) << c.name;
    EXPECT_EQ(message->wants_answer, c.wants_answer) << c.name;
  }
  // The same bytes as the row cut before its length, but with the stream still open: more may
  // come, so they are not rejected yet.
  EXPECT_TRUE(std::holds_alternative<instance_read::NeedMore>(
      read_instance_message(v2("/p\0a", 40).substr(0, 24), false)));
}

TEST(InstanceMessageTest, WritesOurLaunchIdLastAndNoInheritedOne) {
  const std::string bytes =
      write_instance_message({"/bin/m", "--tarn-launch-id=old", "a"}, "0123456789abcdef");
  InstanceRead read = read_instance_message(bytes, false);
  ASSERT_TRUE(std::holds_alternative<InstanceMessage>(read));
  EXPECT_EQ(std::get<InstanceMessage>(read).args, (Args{"a", "--tarn-launch-id=0123456789abcdef"}));
  EXPECT_EQ(launch_id().size(), 32u);
  EXPECT_EQ(launch_id().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(LaunchForwardingTest, ALaunchIdSeenTwiceActsOnce) {
  std::vector<Args> relaunched;
  int woken = 0;
  // The callbacks capture this test's locals by reference, so the links must be cleared before it
  // returns.
  set_launch_links(LaunchLinks{[] { return true; },
                               [&] {
                                 ++woken;
                                 return true;
                               },
                               [&](Args args) { relaunched.push_back(std::move(args)); }});
  EXPECT_TRUE(act_on_launch({"--hidden", "--tarn-launch-id=1"}));
  // Same id as before: it neither wakes the loop nor adds a pending launch.
  EXPECT_FALSE(act_on_launch({"--hidden", "--tarn-launch-id=1"}));
  EXPECT_EQ(woken, 1);
  ASSERT_EQ(pending_launches().size(), 1u);
  // The id serves only to tell launches apart and is removed from the recorded arguments.
  EXPECT_EQ(pending_launches()[0].args, Args{"--hidden"});

  // While quitting, a launch starts a new instance; at the quit's end the
  // pending ones do too, and later ones at once.
  forward_pending_launches();
  EXPECT_TRUE(act_on_launch({"late", "--tarn-launch-id=2"}));
  EXPECT_EQ(relaunched, (std::vector<Args>{{"--hidden"}, {"late"}}));
  set_launch_links({});
}

// The loop's waker takes every launch, so that it stays pending.
struct InstanceTest : ::testing::Test {
  InstanceTest() {
    set_launch_links(LaunchLinks{nullptr, [] { return true; }, nullptr});
  }
  ~InstanceTest() override { set_launch_links({}); }

  ::testing::TempFolder runtime;
  ::testing::ScopedEnv dir{"XDG_RUNTIME_DIR", runtime.path().string()};
};

// A holder of the name that answers "Q" and gives the name up a moment
// later, as a quitting primary does.
void quitting_holder(const std::filesystem::path& socket, std::atomic<bool>& ready) {
  std::filesystem::path lock = socket;
  lock += ".lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The lock belongs to this open of the file, so it also shuts out other opens in the same
  // process; that lets a thread play another process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  {
    auto listener = os::LocalListener::bind(socket, 4);
    ASSERT_TRUE(listener);
    // Set only after the bind, so the test does not look for a holder before there is one to
    // connect to.
    ready = true;
    auto client = listener->accept(std::chrono::seconds(5));
    ASSERT_TRUE(client);
    std::string bytes;
    // A read may return part of a message, so bytes are gathered until the parser finds a whole
    // one.
    ASSERT_TRUE(::testing::wait_until([&] {
      char buffer[256];
      ssize_t n = ::read(client->fd(), buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
      return std::holds_alternative<InstanceMessage>(read_instance_message(bytes, false));
    }));
    ASSERT_TRUE(client->write_all("Q"));
    // The name stays held for 300 ms after the answer, so the caller has to wait for it. The block
    // then closes the listener before the lock is released by the close below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ::close(fd);
}

TEST_F(InstanceTest, AQuittingPrimaryIsWaitedForAndThenServedBy) {
  std::atomic<bool> ready = false;
  // The path is worked out on this thread. std::ref is needed because a thread copies its
  // arguments.
  std::thread holder(quitting_holder, instance_socket_path("k", 0), std::ref(ready));
  ASSERT_TRUE(::testing::wait_until([&] { return ready.load(); }));
  EXPECT_TRUE(single_instance_or_hand_over("k"));
  holder.join();
  // Now this process serves the name: a second launch is handed to it.
  EXPECT_FALSE(single_instance_or_hand_over("k"));
  // The hand-over can return before the primary has recorded the launch.
  ASSERT_TRUE(::testing::wait_until([] { return !pending_launches().empty(); }));
  // Our own arguments, as ctest gave them, without the launch id.
  const Args args = pending_launches().back().args;
  ASSERT_FALSE(args.empty());
  EXPECT_TRUE(args[0].starts_with("--gtest_filter=")) << args[0];
  for (const std::string& arg : args)
    EXPECT_FALSE(arg.starts_with(kLaunchIdArgument)) << arg;
}

TEST_F(InstanceTest, ASilentClientHoldsTheNextOneUpForTwoSecondsAtMost) {
  ASSERT_TRUE(single_instance_or_hand_over("k"));
  // Sends nothing and stays connected to the end of the test. It must not count as a launch, hence
  // exactly one pending below.
  auto silent = os::connect_local(instance_socket_path("k", 0));
  ASSERT_TRUE(silent);
  EXPECT_FALSE(single_instance_or_hand_over("k"));
  // The primary answers before it records the launch.
  EXPECT_TRUE(::testing::wait_until([] { return pending_launches().size() == 1u; }));
}

// The first pass gives up on the primary after 50 ms, so the primary's
// answer to it finds nobody; the next pass, with 1 s, hands the launch
// over, and the primary acts on it once.
TEST_F(InstanceTest, APrimarySlowerThanTheFirstPassTakesTheLaunchOnce) {
  ::testing::ScopedEnv root("TARN_DIRS_ROOT", runtime.path().string());
  ::testing::ScopedEnv hold("TARN_INSTANCE_HOLD_MS", "300");
  // 300 ms lies between the two passes' limits: too slow for 50 ms, in time for 1 s. The check
  // confirms that the variable was read.
  ASSERT_EQ(instance_hold(), std::chrono::milliseconds(300));
  ASSERT_TRUE(single_instance_or_hand_over("k"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(single_instance_or_hand_over("k"));
  ASSERT_TRUE(::testing::wait_until([] { return !pending_launches().empty(); }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The launch reached the primary twice under one id and is recorded once.
  EXPECT_EQ(pending_launches().size(), 1u);
  EXPECT_NE(said.find("a launch gave up before it read its answer"), std::string::npos) << said;
}

// Connects to the primary, waiting out a full backlog while it accepts.
std::optional<os::LocalStream> connect_idle(const std::filesystem::path& socket) {
  std::optional<os::LocalStream> stream;
  (void)::testing::wait_until([&] {
    auto connected = os::connect_local(socket);
    if (connected) stream.emplace(std::move(*connected));
    // Stops on success or on an error other than a busy backlog. The error is read only if no
    // stream was stored, since a successful result has none.
    return stream.has_value() || !connected.error().busy;
  });
  return stream;
}

// The primary hung up on this connection.
bool dropped(const os::LocalStream& stream) {
  pollfd p{stream.fd(), POLLIN, 0};
  char byte = 0;
  // The zero timeout keeps this from blocking: no event means still connected, while a readable
  // socket that yields 0 bytes means the other end closed.
  return ::poll(&p, 1, 0) == 1 && ::read(stream.fd(), &byte, 1) == 0;
}

// Connections are read beside each other: 200 idle ones held open neither
// delay a launch past its hand-over nor are dropped for it; past the cap of
// open connections the one idle the longest goes first.
TEST_F(InstanceTest, ALaunchIsHandedOverWhateverIdleClientsHoldOpen) {
  ASSERT_TRUE(single_instance_or_hand_over("k"));
  const std::filesystem::path socket = instance_socket_path("k", 0);
  std::vector<os::LocalStream> idle;
  for (int i = 0; i < 200; ++i) {
    auto stream = connect_idle(socket);
    ASSERT_TRUE(stream) << i;
    idle.push_back(std::move(*stream));
  }
  EXPECT_FALSE(single_instance_or_hand_over("k"));
  EXPECT_TRUE(::testing::wait_until([] { return pending_launches().size() == 1u; }));
  // A socket with index 1 would show that the launch started serving beside the busy primary.
  EXPECT_FALSE(std::filesystem::exists(instance_socket_path("k", 1)));
  for (const os::LocalStream& stream : idle)
    EXPECT_FALSE(dropped(stream));

  for (int i = 0; i < 60; ++i) {
    auto stream = connect_idle(socket);
    ASSERT_TRUE(stream) << i;
    idle.push_back(std::move(*stream));
  }
  // 200 + 60 = 260 connections were opened; the four oldest have to go, which leaves 256.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(::testing::wait_until([&] { return dropped(idle[i]); })) << i;
  EXPECT_FALSE(dropped(idle.back()));
}

TEST_F(InstanceTest, AClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ASSERT_TRUE(single_instance_or_hand_over("k"));
  // Folder and socket are opened to everyone, so the file permissions do not stop the child and
  // the refusal has to come from the primary.
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::all);
  const std::filesystem::path socket = instance_socket_path("k", 0);
  std::filesystem::permissions(socket, std::filesystem::perms::all);
  const std::string message = write_instance_message({"/p", "other"}, "ff");
  pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because after giving up root the process could no longer change
    // it. Exit codes: 2 for a failed switch, 3 for no connection, 1 for an answer received, 0 for
    // refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    // MSG_NOSIGNAL turns a closed connection into an error instead of a fatal signal; a failed
    // send counts as refused.
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) _exit(0);
    char answer = 0;
    // _exit leaves without running the test program's exit handlers a second time in the child.
    _exit(::read(fd, &answer, 1) == 1 ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(pending_launches().empty());
}

TEST(InstanceEnvTest, OnlyAnotherProcessesDecimalIdIsAHandedLaunch) {
  struct Case {
    std::string value;
    bool handed;
  };
  // A leading plus is accepted. The process's own id does not count, and 4294967296 is 2^32, one
  // more than 32 bits can hold.
  const Case cases[] = {{"1", true},   {"+1", true},  {std::to_string(getpid()), false},
                        {"-1", false}, {"x1", false}, {"4294967296", false}};
  for (const Case& c : cases) {
    ::testing::ScopedEnv handed("TARN_INSTANCE_HANDED", c.value);
    EXPECT_EQ(instance_handed_by().has_value(), c.handed) << c.value;
  }
}

}  // namespace
}  // namespace tarn
