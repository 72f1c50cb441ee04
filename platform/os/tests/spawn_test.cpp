/*
 * Starts real programs with os::spawn_detached and watches them from outside, through the files
 * they write and through /proc. The fixture makes a fresh temporary folder before each of its
 * tests and removes it afterwards. The children run on their own, so the tests poll for a result
 * instead of waiting for an exit.
 */
#include "platform/os/spawn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class SpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "os-spawn-XXXXXX").native();
    // mkdtemp fills in the X characters in place, so it needs a writable buffer, and dir_ may only
    // be set from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The text a child wrote to `name` once it has renamed it into place.
  std::string wait_for(const std::string& name) {
    // Gives up after 500 rounds of 5 ms, at least 2.5 s. A file that never came then reads as
    // empty text, and the caller's comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir_ / name); ++i) {
      std::this_thread::sleep_for(5ms);
    }
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(SpawnTest, RunsInItsFolderWithNullStreamsInANewSession) {
  os::SpawnOptions options;
  options.program = "/bin/sh";
  // Inside the parentheses $$ is still the pid of the outer shell, the one spawn_detached
  // returned, so the redirection to tmp does not show up in the links read. Field 6 of stat is the
  // session id; it equals the pid only if the child leads its own session. The mv comes last so
  // that "out" appears with its text complete.
  options.args = {"-c",
                  "( pwd; readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2;"
                  " echo $$ $(cut -d' ' -f6 /proc/$$/stat) ) > tmp && mv tmp out"};
  options.working_dir = dir_;
  options.new_session = true;
  auto pid = os::spawn_detached(options);
  ASSERT_TRUE(pid) << pid.error();
  std::string expected = dir_.native() + "\n/dev/null\n/dev/null\n/dev/null\n" +
                         std::to_string(*pid) + " " + std::to_string(*pid) + "\n";
  EXPECT_EQ(wait_for("out"), expected);
}

TEST_F(SpawnTest, EndedChildIsReapedWithoutWaiting) {
  os::SpawnOptions options;
  options.program = "/bin/true";
  auto pid = os::spawn_detached(options);
  ASSERT_TRUE(pid);
  // A zombie keeps its /proc entry until it is reaped, so the entry going away shows more than
  // that the program ended.
  auto proc = std::filesystem::path("/proc") / std::to_string(*pid);
  for (int i = 0; i < 500 && std::filesystem::exists(proc); ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(std::filesystem::exists(proc)) << "the child is left a zombie";
}

TEST_F(SpawnTest, BareNamesAreLookedUpOnThePath) {
  os::SpawnOptions options;
  options.program = "sh";
  options.args = {"-c", "echo found > tmp && mv tmp out"};
  options.working_dir = dir_;
  ASSERT_TRUE(os::spawn_detached(options));
  EXPECT_EQ(wait_for("out"), "found\n");
}

TEST_F(SpawnTest, MissingProgramFailsWithTheSystemText) {
  os::SpawnOptions options;
  options.program = dir_ / "absent";
  auto pid = os::spawn_detached(options);
  ASSERT_FALSE(pid);
  EXPECT_EQ(pid.error(), "No such file or directory (os error 2)");
}

TEST(CurrentExe, NamesThisTestProgram) {
  auto exe = os::current_exe();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "platform_os_tests");
}

}  // namespace
