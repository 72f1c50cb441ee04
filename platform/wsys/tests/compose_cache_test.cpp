/*
 * Checks in four cases when `use_compose_cache` sets XCOMPOSECACHE and makes the folder it names:
 * only when the user has neither the variable nor a cache in the home folder. The environment
 * belongs to the whole process, so the fixture saves the variable before each case and puts it
 * back afterwards.
 */
#include "platform/wsys/compose_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/environment.h"
#include "testing/temp_folder.h"

namespace {

struct ComposeCacheCase {
  const char* name;
  bool user_variable;       // XCOMPOSECACHE set by the user
  bool home_cache;          // ~/.compose-cache exists
  bool points_at_folder;    // the variable names the given folder after
};

class ComposeCache : public ::testing::TestWithParam<ComposeCacheCase> {
 protected:
  void SetUp() override { saved_ = os::environment_value("XCOMPOSECACHE"); }
  void TearDown() override { os::set_environment("XCOMPOSECACHE", saved_); }

 private:
  std::optional<std::string> saved_;
};

TEST_P(ComposeCache, PointsTheInputMethodAtAFolderOfItsOwnOnlyWhenTheUserHasNone) {
  const ComposeCacheCase& c = GetParam();
  const testing::TempFolder home;
  // The test makes none of these nested folders, so the call has to create the whole path.
  const std::filesystem::path folder = home / "cache" / "Morvex" / "compose";
  // Set or cleared in each case, so that a value inherited from the shell cannot decide the
  // result.
  os::set_environment("XCOMPOSECACHE",
                      c.user_variable ? std::optional<std::string>("/elsewhere") : std::nullopt);
  if (c.home_cache) std::filesystem::create_directory(home / ".compose-cache");

  wsys::use_compose_cache(home.path(), folder);

  const std::optional<std::string> value = os::environment_value("XCOMPOSECACHE");
  if (c.points_at_folder) {
    EXPECT_EQ(value, folder.string());
    struct stat made {};
    ASSERT_EQ(stat(folder.c_str(), &made), 0);
    // The mask drops the file type bits; 0700 lets only the owner in.
    EXPECT_EQ(made.st_mode & 0777, 0700u);
  } else {
    EXPECT_EQ(value, c.user_variable ? std::optional<std::string>("/elsewhere") : std::nullopt);
    // Leaving the variable alone is not enough: no unused folder may appear either.
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeCache,
    ::testing::Values(ComposeCacheCase{"NoCacheYet", false, false, true},
                      ComposeCacheCase{"UserVariable", true, false, false},
                      ComposeCacheCase{"HomeCache", false, true, false},
                      ComposeCacheCase{"Both", true, true, false}),
    [](const ::testing::TestParamInfo<ComposeCacheCase>& info) { return info.param.name; });

}  // namespace
