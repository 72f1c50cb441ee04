/*
 * Checks which folders the environment variables lead to, which log file counts as the newest, and
 * how the end of that log becomes plain text. The log tests write real files under a scratch home
 * and add names that sort higher as they go, so each read meets the file written last. Failures
 * are compared as whole messages, path included.
 */
#include "src/daemon_dirs.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/hostile_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(DaemonDirs, RecordDaemonHomeChoosesTheDataFolder) {
  ScopedEnv home("RECORD_DAEMON_HOME", "/srv/rd");
  EXPECT_EQ(daemon_data_dir(), std::filesystem::path("/srv/rd/data"));
  EXPECT_EQ(recordings_dir(), "/srv/rd/data/recordings");
  EXPECT_EQ(timelines_dir(), "/srv/rd/data/recordings/timelines");
  EXPECT_EQ(audio_cache_dir(), "/srv/rd/data/audio-cache");
}

TEST(DaemonDirs, WithoutTheVariableTheDataHomeIsUsed) {
  // An empty variable must count the same as a missing one, or the data folder would become a path
  // relative to nothing.
  for (std::optional<std::string> unset :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv home("RECORD_DAEMON_HOME", unset);
    ScopedEnv data("XDG_DATA_HOME", "/home/ada/share");
    ScopedEnv cache("XDG_CACHE_HOME", "/home/ada/cache");
    EXPECT_EQ(daemon_data_dir(),
              std::filesystem::path("/home/ada/share/Morvex/record-daemon/data"));
  }
}

class DaemonLogTest : public ::testing::Test {
 protected:
  TempFolder dir_;
  ScopedEnv home_{"RECORD_DAEMON_HOME", dir_.path().native()};

  std::filesystem::path log(std::string_view name, std::string_view content = "") {
    return dir_.write("data/logs/" + std::string(name), content);
  }
};

TEST_F(DaemonLogTest, TheGreatestDatedOrNumberedNameIsChosen) {
  EXPECT_EQ(daemon_log_file(), std::nullopt) << "no logs folder";
  log("daemon.log");
  log("daemon.x.log");
  EXPECT_EQ(daemon_log_file(), std::nullopt);
  EXPECT_EQ(daemon_log_path_text(), "None yet");
  log("daemon.2025-03-07.log");
  auto newest = log("daemon.2025-03-08.log");
  // This name and the next two would sort after the expected one, but a wrong ending, a byte that
  // is not UTF-8 and a wrong prefix rule them out.
  log("daemon.2025-03-09.txt");
  log("daemon.\xff.log");
  log("other.2025-03-10.log");
  EXPECT_EQ(daemon_log_file(), newest);
  EXPECT_EQ(daemon_log_path_text(), newest.native());
}

TEST_F(DaemonLogTest, TailKeepsTheLastLinesWithoutEscapes) {
  std::string text;
  for (int i = 1; i <= 1000; ++i)
    text += "line " + std::to_string(i) + "\r\n";
  log("daemon.1.log", text);
  std::string expected;
  // Of 1000 lines the last 200 are 801 to 1000. The \r\n endings come back as \n, and the last
  // line has none.
  for (int i = 801; i <= 1000; ++i) {
    expected += "line " + std::to_string(i) + (i < 1000 ? "\n" : "");
  }
  EXPECT_EQ(read_daemon_log_tail(200), expected);

  log("daemon.2.log", "\x1b[32mINFO\x1b[0m started\nsecond");
  EXPECT_EQ(read_daemon_log_tail(200), "INFO started\nsecond");
  EXPECT_EQ(read_daemon_log_tail(1), "second");

  // An empty newest log gives empty text; the older logs are not used in its place.
  log("daemon.3.log", "");
  EXPECT_EQ(read_daemon_log_tail(200), "");

  log("daemon.4.log", "a\n\nb\n");
  EXPECT_EQ(read_daemon_log_tail(200), "a\n\nb");

  // A log far past any read bound gives its last lines, not an error.
  std::string huge(70 << 20, ' ');
  huge += "\nnext to last\nlast";
  log("daemon.5.log", huge);
  EXPECT_EQ(read_daemon_log_tail(2), "next to last\nlast");

  // A line of megabytes is cut for the view.
  log("daemon.6.log", "short\n" + std::string(3 << 20, 'w') + "\nend");
  EXPECT_EQ(read_daemon_log_tail(200), "short\n" + std::string(999, 'w') + "\u2026\nend");
}

TEST_F(DaemonLogTest, UnreadableLogsFailWithThePath) {
  // The byte c3 opens a two-byte UTF-8 character, and "(" cannot be its second byte.
  auto bad = log("daemon.9.log", "caf\xc3(\n");
  EXPECT_EQ(read_daemon_log_tail(200),
            base::err("cannot read " + bad.native() + ": stream did not contain valid UTF-8"));
  std::filesystem::remove(bad);
  std::filesystem::create_directory(bad);
  auto folder = read_daemon_log_tail(200);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "cannot read " + bad.native() + ": Is a directory (os error 21)");

  testing::HostileFolder hostile;
  std::filesystem::remove(bad);
  // Opening a fifo to read normally blocks until a writer comes, so the log must be refused for
  // its kind.
  hostile.fifo(bad);
  EXPECT_EQ(read_daemon_log_tail(200),
            base::err("cannot read " + bad.native() + ": not a regular file"));
  EXPECT_FALSE(hostile.released_a_reader());
}

TEST(StripAnsiEscapes, DropsEscapesAndControlSequences) {
  struct Case {
    std::string_view in, out;
  };
  // An escape takes the whole character after it, so both bytes of the "é" go. A sequence that is
  // cut off is dropped to the end of the text. The literal "a\x1b" is split because "7b" would
  // otherwise be read as more hex digits.
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x1b[1;31mERR\x1b[0m", "ERR"},
      {"a\x1b"
       "7b",
       "ab"},
      {"end\x1b", "end"},
      {"cut\x1b[12;", "cut"},
      {"x\x1b\xc3\xa9y", "xy"},
      {"\x1b[?25hshown", "shown"},
      {"keep\x1b[", "keep"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strip_ansi_escapes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace morvex
