#include "tarn/app/relaunch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

// Where a started copy of this test program writes what it was given.
constexpr const char* kProbeOut = "TARN_RELAUNCH_PROBE_OUT";

std::string env_or(const char* name, const char* absent) {
  const char* value = std::getenv(name);
  return value ? value : absent;
}

std::string fd_target(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// Runs only in a copy that spawn_app_process started; the file is written
// whole and then renamed, so its reader never sees half of it.
TEST(RelaunchProbe, WritesWhatItWasStartedWith) {
  const char* out = std::getenv(kProbeOut);
  if (out == nullptr) GTEST_SKIP() << "run by RelaunchTest only";
  std::ostringstream seen;
  seen << "after=" << env_or("TARN_RELAUNCH_AFTER", "-") << "\n"
       << "handed=" << env_or("TARN_INSTANCE_HANDED", "-") << "\n"
       << "own session=" << (getsid(0) == getpid()) << "\n"
       << "streams=" << fd_target(0) << " " << fd_target(1) << " " << fd_target(2) << "\n";
  const std::string partial = std::string(out) + ".part";
  std::ofstream(partial) << seen.str();
  std::filesystem::rename(partial, out);
}

TEST(RelaunchTest, TheStartedProcessIsDetachedAndNamesOnlyItsStarter) {
  const struct {
    std::string_view variable;
    std::string expected;
  } cases[] = {
      {kRelaunchAfterVariable, "after=" + std::to_string(getpid()) + "\nhanded=-\n"},
      {kInstanceHandedVariable, "after=-\nhanded=" + std::to_string(getpid()) + "\n"},
  };
  for (const auto& c : cases) {
    const ::testing::TempFolder folder;
    const std::filesystem::path out = folder / "seen";
    // Both are set here: the started process inherits neither.
    const ::testing::ScopedEnv after("TARN_RELAUNCH_AFTER", "1");
    const ::testing::ScopedEnv handed("TARN_INSTANCE_HANDED", "1");
    const ::testing::ScopedEnv probe(kProbeOut, out.string());
    ASSERT_TRUE(spawn_app_process({"--gtest_filter=RelaunchProbe.*"}, c.variable));
    ASSERT_TRUE(::testing::wait_until([&] { return std::filesystem::exists(out); }))
        << c.variable;
    std::ostringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_EQ(text.str(), c.expected + "own session=1\nstreams=/dev/null /dev/null /dev/null\n")
        << c.variable;
  }
}

}  // namespace
}  // namespace tarn
