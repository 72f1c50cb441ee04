/*
 * Runs small shell scripts through os::run_child and checks what comes back: an exit code or a
 * signal, the lines of standard error, a time limit that was hit, or a failure to start. A test
 * fills a ChildRun, may add a line callback and a limit, and reads the result once the child is
 * done.
 */
#include "platform/os/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

// Without a callback nobody asks for standard error; the tests that read it set on_error_line
// afterwards.
os::ChildRun shell(std::string script) {
  return {.program = "/bin/sh", .args = {"-c", std::move(script)}, .on_error_line = nullptr};
}

TEST(RunChild, ReportsTheExitCodeOrTheSignal) {
  auto ok = os::run_child(shell("exit 0"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->code, 0);

  auto three = os::run_child(shell("exit 3"));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->code, 3);

  // The shell sends the signal to itself, so it has no exit code and the signal is reported in its
  // place.
  auto killed = os::run_child(shell("kill -TERM $$"));
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->code);
  EXPECT_EQ(killed->signal, SIGTERM);
}

TEST(RunChild, ReadsStandardErrorLineByLine) {
  std::vector<std::string> lines;
  // A carriage return ends a line just as a line feed does, and "three" arrives without any line
  // end. The echo goes to standard output and must not show up among the lines.
  os::ChildRun run = shell("printf 'one\\ntwo\\rthree' >&2; echo out-of-band");
  run.on_error_line = [&](std::string_view line) { lines.emplace_back(line); };
  auto exit = os::run_child(run);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(RunChild, ALongLogNeverStallsTheChild) {
  std::size_t count = 0;
  // 20000 lines of 11 bytes are 220000 bytes, more than a Linux pipe holds by default, so the
  // child can end only if its output is read while it runs.
  os::ChildRun run = shell("yes 'a log line' | head -n 20000 >&2");
  run.on_error_line = [&](std::string_view) { ++count; };
  ASSERT_TRUE(os::run_child(run));
  EXPECT_EQ(count, 20000u);
}

TEST(RunChild, AChildPastItsTimeLimitIsKilled) {
  struct Case {
    std::string name;
    std::string script;
    bool reads_errors;
    bool timed_out;
    // Apart from timed_out, since a shell that ended with 0 keeps its code even when the limit was
    // hit afterwards.
    std::optional<int> code;
  };
  const Case cases[] = {
      {"ends in time", "exit 4", false, false, 4},
      {"never ends", "sleep 30", false, true, std::nullopt},
      {"never ends, writing", "echo started >&2; sleep 30", true, true, std::nullopt},
      // The stream stays open in a child of the child, which goes with the
      // group; the shell itself had ended.
      {"leaves a child holding the stream", "sleep 30 & exit 0", true, true, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    os::ChildRun run = shell(c.script);
    run.time_limit = std::chrono::milliseconds(300);
    if (c.reads_errors)
      run.on_error_line = [&](std::string_view line) { lines.emplace_back(line); };
    auto exit = os::run_child(run);
    ASSERT_TRUE(exit) << c.name;
    EXPECT_EQ(exit->timed_out, c.timed_out) << c.name;
    EXPECT_EQ(exit->code, c.code) << c.name;
    // What the child wrote before it was killed must still reach the callback.
    if (c.script.starts_with("echo")) {
      EXPECT_EQ(lines, std::vector<std::string>{"started"});
    }
  }
}

TEST(RunChild, AMissingProgramFailsToStart) {
  // A missing program is an error of run_child, not an exit code such as the 127 a shell would
  // give.
  auto result = os::run_child({.program = "/nonexistent/program", .args = {}, .on_error_line = {}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().what, os::ChildFailure::Start);
  EXPECT_NE(result.error().reason.find("No such file"), std::string::npos);
}

}  // namespace
