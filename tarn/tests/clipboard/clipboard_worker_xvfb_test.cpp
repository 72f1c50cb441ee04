/*
 * Runs the clipboard worker thread against a private X server and checks it from outside with
 * xclip and xsel. A test either sends a Write job and has a peer command read the selection, or
 * starts a peer that owns the selection and sends a Read job whose reply comes back over a
 * channel. Worker, peers and server run side by side, so the first look at a new selection is
 * repeated until it shows the wanted value or time runs out. The fixture sets DISPLAY before it
 * starts the worker, and the peers started by a test inherit it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tarn/clipboard/worker.h"
#include "testing/command_run.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

extern char** environ;

namespace tarn {
namespace {

using namespace std::chrono_literals;

// A program the test starts and stops by its process id.
class Peer {
 public:
  // The arguments are taken by value because argv points into these strings, which must stay put
  // until the spawn call has returned. If the spawn fails, pid_ stays at -1, and signal and stop
  // then do nothing.
  explicit Peer(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    // The argument list has no count, so the null pointer is what ends it.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads an empty input instead of sharing the test's own stdin.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The program is looked up on PATH, and environ hands on the DISPLAY that the fixture has set.
    // After a failed spawn the id has no defined value, hence the reset to -1.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Peer() { stop(); }
  // Two copies would kill and reap the same process id, and by the second time that id could
  // belong to another process.
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The guard matters because kill treats 0 and negative ids as whole groups of processes, and -1
  // as every process it may signal.
  void signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }
  // SIGKILL also ends a process held by SIGSTOP, so the wait returns even for a stopped peer.
  // Resetting pid_ makes a second call, such as the destructor's, do nothing.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The clipboard thread on the test's own X server, with the replies of
// one window.
class WorkerOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = ::testing::Xvfb::start();
    // A failure here leaves SetUp early with worker still null, and TearDown runs all the same,
    // which is why it checks worker before using it.
    ASSERT_TRUE(made) << made.error();
    server = std::move(*made);
    display.emplace("DISPLAY", server->display());
    worker = start_clipboard_worker();
    auto [sender, receiver] = base::channel<PasteReply>();
    // The fixture keeps this sender and passes a copy with each Read job, so one receiver serves
    // all the reads of a test.
    reply_sender.emplace(std::move(sender));
    replies.emplace(std::move(receiver));
  }
  // Asks the thread to finish, gives it up to two seconds to report that it has, and then joins
  // it. The join has to come before the members are destroyed, since the thread works with the
  // server they hold.
  void TearDown() override {
    if (worker) (void)send_clipboard_job(*worker, clipboard::job::Shutdown{});
    if (worker && worker->running) {
      (void)worker->running->done.recv_timeout(2s);
      worker->running->thread.join();
    }
  }

  void write(ClipboardContent content) {
    ASSERT_TRUE(send_clipboard_job(*worker, clipboard::job::Write{std::move(content), {}}));
  }

  std::optional<PasteReply> read(PasteRequest request) {
    (void)send_clipboard_job(*worker, clipboard::job::Read{*reply_sender, std::move(request), {}});
    // An empty result means that no reply came within ten seconds, which differs from a reply
    // whose content is empty.
    return replies->recv_timeout(10s);
  }

  // A peer command's output, within a time limit of its own.
  std::string peer(const std::string& command) {
    // The timeout command ends a peer that waits for an owner that never answers, so a stuck
    // transfer fails the test and does not hang it.
    return ::testing::run_command("DISPLAY=" + server->display() + " timeout 10 " + command).out;
  }

  // The peer reads what the worker offers, once the worker has taken
  // the selection.
  std::string peer_when_owned(const std::string& command, const std::string& want) {
    // Runs the command again and again for up to ten seconds. The last output is returned even if
    // it never matched, so the caller's expectation can show what was read.
    std::string out;
    (void)::testing::wait_until(
        [&] {
          out = peer(command);
          return out == want;
        },
        10s);
    return out;
  }

  // Members are destroyed in reverse order, so the server outlives the worker and the DISPLAY
  // setting made for it.
  std::unique_ptr<::testing::Xvfb> server;
  std::optional<::testing::ScopedEnv> display;
  std::unique_ptr<ClipboardWorker> worker;
  std::optional<base::Sender<PasteReply>> reply_sender;
  std::optional<base::Receiver<PasteReply>> replies;
  ::testing::TempFolder folder;
};

// Numbered lines make a lost, repeated or swapped chunk change the text. The loop may overshoot
// and the resize cuts to the exact size: for 30 bytes, two lines of 23 give 46, cut to 30. The
// text is ASCII, so the cut cannot split a character.
std::string big_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i)
    text += "line " + std::to_string(i) + " of a large copy\n";
  text.resize(size);
  return text;
}

TEST_F(WorkerOnServer, XclipAndXselReadTheTextAndItsTargets) {
  ClipboardContent content;
  content.text = "naming pattern ünïcode";
  content.html = "<b>naming</b>";
  write(std::move(content));
  EXPECT_EQ(peer_when_owned("xclip -o -selection clipboard", "naming pattern ünïcode"),
            "naming pattern ünïcode");
  EXPECT_EQ(peer("xsel -ob"), "naming pattern ünïcode");
  EXPECT_EQ(peer("xclip -o -selection clipboard -t text/html"), "<b>naming</b>");
  const std::string targets = peer("xclip -o -selection clipboard -t TARGETS");
  for (const char* name :
       {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/html"})
    EXPECT_NE(targets.find(name), std::string::npos) << name << " in " << targets;
}

TEST_F(WorkerOnServer, ASensitiveCopyCarriesThePasswordManagerHintAlone) {
  ClipboardContent content;
  content.text = "hunter2";
  content.html = "<b>hunter2</b>";
  // The time limit is what makes the copy a sensitive one: the HTML is then no longer offered and
  // the hint is.
  content.clear_after = 30s;
  write(std::move(content));
  EXPECT_EQ(peer_when_owned("xclip -o -selection clipboard", "hunter2"), "hunter2");
  EXPECT_EQ(peer("xclip -o -selection clipboard -t x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(peer("xclip -o -selection clipboard -t TARGETS").find("text/html"), std::string::npos);
}

TEST_F(WorkerOnServer, AFileListReadsBackAsAUriList) {
  // The name holds a space, a letter of two UTF-8 bytes and a percent sign, each of which a URI
  // has to escape.
  const std::filesystem::path clip = folder.path() / "clip one é%.mp4";
  std::ofstream(clip) << "video";
  ClipboardContent content;
  // The second path is never created, and the list read back is expected to leave it out.
  content.files = {clip, folder.path() / "missing.mp4"};
  write(std::move(content));
  // The space becomes %20, the two bytes of é become %C3%A9 and the percent sign becomes %25.
  const std::string uri = "file://" + folder.path().string() + "/clip%20one%20%C3%A9%25.mp4";
  EXPECT_EQ(peer_when_owned("xclip -o -selection clipboard -t text/uri-list", uri + "\r\n"),
            uri + "\r\n");
  EXPECT_EQ(peer("xclip -o -selection clipboard -t x-special/gnome-copied-files"), "copy\n" + uri);
}

// Half a mebibyte goes in one property, 3 MiB by INCR in 1 MiB chunks.
TEST_F(WorkerOnServer, LargeTextsGoOutWhole) {
  for (const std::size_t size : {std::size_t{1} << 19, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const std::string text = big_text(size);
    ClipboardContent content;
    content.text = text;
    write(std::move(content));
    const std::string out = peer_when_owned("xclip -o -selection clipboard", text);
    EXPECT_EQ(out.size(), text.size());
    // A plain truth check keeps a mismatch from printing megabytes of text; the size is compared
    // on its own to give a useful number.
    EXPECT_TRUE(out == text);
  }
}

TEST_F(WorkerOnServer, NineMebibytesGoOutWholeToXsel) {
  const std::string text = big_text(9 * 1024 * 1024);
  ClipboardContent content;
  content.text = text;
  write(std::move(content));
  const std::string out = peer_when_owned("xsel -ob", text);
  EXPECT_EQ(out.size(), text.size());
  EXPECT_TRUE(out == text);
}

TEST_F(WorkerOnServer, TwoMegabytesComeInWholeByIncr) {
  const std::string text = big_text(2'000'000);
  const std::filesystem::path file = folder.path() / "in.txt";
  std::ofstream(file, std::ios::binary) << text;
  // With -quiet xclip stays in the foreground, so the id held by Peer is that of the process that
  // owns the selection. Otherwise it would fork, and stop would miss the owner.
  Peer owner({"xclip", "-quiet", "-i", "-selection", "clipboard", file.string()});
  std::optional<PasteReply> reply;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        // A read made before xclip has taken the selection is answered with empty content, so the
        // loop asks again until there is text.
        reply = read(paste_request::ById{1});
        return reply && !reply->content.text.empty();
      },
      10s));
  EXPECT_EQ(reply->content.text.size(), text.size());
  EXPECT_TRUE(reply->content.text == text);
}

TEST_F(WorkerOnServer, PastedHtmlArrivesSanitised) {
  const std::filesystem::path file = folder.path() / "in.html";
  std::ofstream(file) << "<p onclick=x()>a <script>alert(1)</script><a "
                         "href=\"javascript:x\">b</a></p>";
  Peer owner(
      {"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "text/html", file.string()});
  std::optional<PasteReply> reply;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        reply = read(paste_request::ById{7});
        return reply && reply->content.html;
      },
      10s));
  // The event handler, the script with its content and the javascript link are gone, while the
  // paragraph, the anchor and their text remain.
  EXPECT_EQ(reply->content.html, "<p>a <a>b</a></p>");
  // The reply carries its request back, so a caller can match it by id.
  EXPECT_EQ(std::get<paste_request::ById>(reply->request).id, 7u);
}

// An owner that stops mid-transfer costs the read its content, within the
// idle limit; the next read works.
TEST_F(WorkerOnServer, AStoppedOwnerGivesNothingAndTheNextReadWorks) {
  const std::filesystem::path file = folder.path() / "in.txt";
  std::ofstream(file, std::ios::binary) << big_text(2'000'000);
  {
    Peer owner({"xclip", "-quiet", "-i", "-selection", "clipboard", file.string()});
    // The peer must own the selection before it is stopped. Otherwise the empty reply below could
    // come from a clipboard without an owner and would prove nothing about a stalled one.
    ASSERT_TRUE(::testing::wait_until(
        [&] {
          return peer("xclip -o -selection clipboard -t TARGETS").find("UTF8") != std::string::npos;
        },
        10s));
    owner.signal(SIGSTOP);
    const std::optional<PasteReply> stalled = read(paste_request::ById{1});
    ASSERT_TRUE(stalled) << "a read by id is always answered";
    EXPECT_TRUE(stalled->content.empty()) << "a stalled owner yields nothing";
    owner.signal(SIGCONT);
  }
  const std::filesystem::path small = folder.path() / "small.txt";
  std::ofstream(small) << "after";
  Peer next({"xclip", "-quiet", "-i", "-selection", "clipboard", small.string()});
  std::optional<PasteReply> reply;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        reply = read(paste_request::ById{2});
        return reply && reply->content.text == "after";
      },
      10s));
}

TEST_F(WorkerOnServer, AReadWhileOwningAnswersFromTheOwnCopy) {
  ClipboardContent content;
  content.text = "own";
  content.html = "<i>own</i>";
  write(std::move(content));
  std::optional<PasteReply> reply;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        reply = read(paste_request::ForEditor{"field", PasteMode::Rich});
        return reply.has_value();
      },
      10s));
  EXPECT_EQ(reply->content.text, "own");
  EXPECT_EQ(reply->content.html, "<i>own</i>");
  // The same copy is read a second time, so only the paste mode can account for the missing HTML.
  const std::optional<PasteReply> plain = read(paste_request::ForEditor{"field", PasteMode::Plain});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->content.html) << "a plain paste never carries HTML";
}

}  // namespace
}  // namespace tarn
