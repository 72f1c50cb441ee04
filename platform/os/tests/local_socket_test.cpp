/*
 * Checks the local socket layer from both ends: binding and accepting, connecting, the folders
 * that sockets live in, and reading lines with a limit and a deadline. Most tests work in a fresh
 * temporary folder, with real sockets and files whose owner and mode matter. Connection failures
 * tell a full queue (busy) from the rest, so the tests look at that flag as well as the text. Some
 * cases run just as root, because they need another user's process or folder.
 */
#include "platform/os/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/line_reader.h"

namespace {

using namespace std::chrono_literals;

class LocalSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer;
    // the result is a folder that only this user can enter.
    std::string pattern = (std::filesystem::temp_directory_path() / "os-socket-XXXXXX").native();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(LocalSocketTest, MissingSocketFailsAtOnceAndIsNotBusy) {
  auto stream = os::connect_local(dir_ / "absent");
  ASSERT_FALSE(stream);
  // Busy is kept for a listener whose queue is full; a socket that isn't there is a plain failure.
  EXPECT_FALSE(stream.error().busy);
  EXPECT_EQ(stream.error().reason, "No such file or directory (os error 2)");
}

TEST_F(LocalSocketTest, ConnectsAndCarriesBytesBothWays) {
  auto listener = os::LocalListener::bind(dir_ / "sock", 4);
  ASSERT_TRUE(listener) << listener.error();
  // The kernel completes the connection as soon as it is queued, so one thread can connect first
  // and accept afterwards.
  auto client = os::connect_local(dir_ / "sock");
  ASSERT_TRUE(client) << client.error().reason;
  auto server = listener->accept(1s);
  ASSERT_TRUE(server);
  ASSERT_TRUE(client->write_all("ping\n"));
  // The reader works on the server's descriptor, so the stream has to stay alive while lines are
  // read.
  os::LineReader reader(server->fd(), 64);
  auto line = reader.read_line(std::chrono::steady_clock::now() + 1s);
  EXPECT_EQ(line.end, os::LineEnd::Line);
  EXPECT_EQ(line.line, "ping");
}

TEST_F(LocalSocketTest, SocketFileIsPrivateAndRemovedWithTheListener) {
  {
    auto listener = os::LocalListener::bind(dir_ / "sock", 4);
    ASSERT_TRUE(listener);
    auto status = std::filesystem::status(dir_ / "sock");
    EXPECT_EQ(status.type(), std::filesystem::file_type::socket);
    EXPECT_EQ(status.permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The refused second bind must also leave the first listener's file in place.
    EXPECT_FALSE(os::LocalListener::bind(dir_ / "sock", 4)) << "a live listener is kept";
  }
  // The listener's end removes the file, so its path is free for the next one.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sock"));
}

TEST_F(LocalSocketTest, FullBacklogAnswersBusy) {
  // With a backlog of 0 the kernel queues one connection and refuses the
  // next with EAGAIN.
  auto listener = os::LocalListener::bind(dir_ / "sock", 0);
  ASSERT_TRUE(listener);
  std::vector<os::LocalStream> queued;
  std::expected<os::LocalStream, os::ConnectFailure> next = os::connect_local(dir_ / "sock");
  // The streams are kept so that their connections stay open in the queue. Four further tries are
  // the limit; if connecting still works after them, the assertion below fails instead of the loop
  // running on.
  for (int i = 0; i < 4 && next; ++i) {
    queued.push_back(std::move(*next));
    next = os::connect_local(dir_ / "sock");
  }
  ASSERT_FALSE(next);
  EXPECT_TRUE(next.error().busy);
  EXPECT_EQ(next.error().reason, "Resource temporarily unavailable (os error 11)");
}

TEST_F(LocalSocketTest, StaleSocketFileIsReplaced) {
  // A listener that died leaves its socket file behind.
  {
    // Closing the descriptor at the end of the block doesn't unlink the file, so the path stays
    // occupied with nobody behind it.
    os::Fd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (dir_ / "sock").native();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  auto listener = os::LocalListener::bind(dir_ / "sock", 4);
  EXPECT_TRUE(listener) << listener.error();
  // A bind that returned success isn't enough; the path must lead to the new listener.
  EXPECT_TRUE(os::connect_local(dir_ / "sock"));
}

TEST_F(LocalSocketTest, ListenerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  // mkdtemp made the folder for its owner alone, and the child needs to create its socket there as
  // another user.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  // The child writes one byte once it listens, so the parent doesn't try to connect too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  // The group is changed before the user, because after setuid the child no longer has the right
  // to change its group.
  if (child == 0) {
    // Only async-signal-safe calls between fork and _exit.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (dir_ / "other").native();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
    ::chmod(path.c_str(), 0666);
    if (::listen(fd, 4) != 0) _exit(1);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  // With the parent's copy of the write end closed, a child that exits early makes the read return
  // 0 instead of blocking for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  close(ready[0]);
  auto stream = os::connect_local(dir_ / "other");
  // The child is ended and reaped before the result is checked, since a failed assertion returns
  // at once and would leave it paused.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_FALSE(stream);
  EXPECT_FALSE(stream.error().busy);
  // The socket exists and accepts, so the refusal rests on who owns it.
  EXPECT_EQ(stream.error().reason, "the socket belongs to another user");
}

TEST(LocalSocketPath, UsesTheRuntimeFolderElseAPrivateFolderInTmp) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because the pointer from getenv may not survive the setenv and unsetenv calls that
  // follow.
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/42", 1);
  EXPECT_EQ(os::local_socket_path("record-daemon"), "/run/user/42/record-daemon");
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::path folder = "/tmp/morvex-" + std::to_string(geteuid());
  // The folder is the machine's: made here, it goes again at the end.
  const bool folder_was_there = std::filesystem::exists(folder);
  // The user's number is part of the folder's name, so users who share /tmp get separate folders.
  EXPECT_EQ(os::local_socket_path("record-daemon-scratch"), folder / "record-daemon-scratch");

  // Listening there makes the folder, private; a client gets through.
  std::string name = "socket-test-" + std::to_string(getpid());
  {
    auto listener = os::LocalListener::bind(os::local_socket_path(name), 4);
    ASSERT_TRUE(listener) << listener.error();
    // lstat doesn't follow links, so a link in the folder's place would fail the S_ISDIR check.
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(os::connect_local(os::local_socket_path(name)));
  }
  std::error_code ignored;
  if (!folder_was_there) std::filesystem::remove_all(folder, ignored);
  // If the variable wasn't set at the start, it stays unset, as the test found it.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(PrivateFolder, IsMadeOrCheckedBeforeUse) {
  char pattern[] = "/tmp/os-private-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path base = pattern;
  // The umask can take bits away from the mode given to mkdir, so chmod sets it again exactly.
  auto make = [&](const char* name, mode_t mode) {
    std::filesystem::path path = base / name;
    ::mkdir(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
    return path;
  };
  std::filesystem::path fresh = base / "fresh";
  ASSERT_TRUE(os::ensure_private_folder(fresh));
  struct stat info {};
  ASSERT_EQ(::lstat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(os::ensure_private_folder(fresh)) << "a second use finds it as it was left";

  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::string error;
  };
  std::filesystem::path file = base / "file";
  std::filesystem::create_directory(file.parent_path());
  {
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  // The link's target has just passed the check itself, so this case is refused for being a link.
  std::filesystem::create_directory_symlink(fresh, base / "link");
  // The last case shows that a single level is created: "inner" fails because "missing" isn't
  // there, and the system's own error text is kept.
  std::vector<Case> cases = {
      {"open to others", make("open", 0755), (base / "open").native() + " is open to other users"},
      {"group access", make("group", 0710), (base / "group").native() + " is open to other users"},
      {"a file", file, file.native() + " is not a folder"},
      {"a link to a private folder", base / "link", (base / "link").native() + " is not a folder"},
      {"no parent", base / "missing/inner",
       (base / "missing/inner").native() + ": No such file or directory (os error 2)"},
  };
  // Just root may give a folder away. Its mode stays 0700, so the owner alone is what gets it
  // refused.
  if (geteuid() == 0) {
    std::filesystem::path theirs = make("theirs", 0700);
    ASSERT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
    cases.push_back({"another user's", theirs, theirs.native() + " belongs to another user"});
  }
  for (const Case& c : cases) {
    auto checked = os::ensure_private_folder(c.folder);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error(), c.error) << c.name;
  }
  // A folder that is refused is left as it is.
  ASSERT_EQ(::lstat((base / "open").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  std::filesystem::remove_all(base);
}

// One pair of connected sockets for the line reader cases.
struct Pair {
  os::Fd reader, writer;
  Pair() {
    int fds[2];
    // EXPECT and not ASSERT, which can't be used in a constructor because it returns from the
    // function.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    reader = os::Fd(fds[0]);
    writer = os::Fd(fds[1]);
  }
  void send(std::string_view bytes) {
    // The socket doesn't block, so a short write would show up here; the texts sent are small
    // enough to go out at once.
    EXPECT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
};

TEST(LineReader, EndsOfALine) {
  struct Case {
    std::string sent;
    bool close;
    os::LineEnd end;
    std::string line;
  };
  // The limit is 8 bytes without the line end: "01234567" just fits, while a ninth byte is too
  // long whether or not a feed follows. One carriage return before the feed belongs to the line
  // end, so "a\rb\r\r\n" keeps its second one. A line cut short by the deadline is returned empty,
  // whereas one cut short by the close counts as a line.
  const Case cases[] = {
      {"abc\n", false, os::LineEnd::Line, "abc"},
      {"abc\r\n", false, os::LineEnd::Line, "abc"},
      {"a\rb\r\r\n", false, os::LineEnd::Line, "a\rb\r"},
      {"first\nsecond\n", false, os::LineEnd::Line, "first"},
      {"no feed", true, os::LineEnd::Line, "no feed"},
      {"", true, os::LineEnd::Closed, ""},
      {"\n", true, os::LineEnd::Line, ""},
      {"half", false, os::LineEnd::TimedOut, ""},
      {"0123456789", false, os::LineEnd::TooLong, ""},
      {"01234567\n", false, os::LineEnd::Line, "01234567"},
      {"012345678\n", false, os::LineEnd::TooLong, ""},
  };
  for (const Case& c : cases) {
    Pair pair;
    pair.send(c.sent);
    // Closing doesn't discard what was sent; the reader gets those bytes first and the end of the
    // stream after them.
    if (c.close) pair.writer.reset();
    os::LineReader reader(pair.reader.get(), 8);
    auto read = reader.read_line(std::chrono::steady_clock::now() + 20ms);
    EXPECT_EQ(read.end, c.end) << c.sent;
    EXPECT_EQ(read.line, c.line) << c.sent;
  }
}

TEST(LineReader, LongLinesSpanManyReads) {
  Pair pair;
  // The extra 5 bytes put the line feed inside a buffer instead of at its edge, so what follows it
  // must be kept for the next read_line.
  std::string long_line(3 * os::LineReader::kBufferSize + 5, 'x');
  // Written from a second thread, because the text may be more than the socket holds and the
  // writer then needs a reader at work to get on.
  std::thread writer([&] {
    os::LocalStream stream(std::move(pair.writer));
    EXPECT_TRUE(stream.write_all(long_line + "\nnext\n"));
  });
  os::LineReader reader(pair.reader.get(), 1 << 20);
  auto first = reader.read_line(std::chrono::steady_clock::now() + 2s);
  auto second = reader.read_line(std::chrono::steady_clock::now() + 2s);
  // The thread uses pair and long_line by reference, so it has to end before they do.
  writer.join();
  EXPECT_EQ(first.line, long_line);
  EXPECT_EQ(second.line, "next");
}

}  // namespace
