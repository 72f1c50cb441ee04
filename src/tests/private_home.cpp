// Every test of the application runs with a home of its own: the user's
// folders (HOME and the XDG folders, the runtime folder of the recorder's
// socket among them) point into a temporary folder made
// before the first test and removed after the last, so nothing a test or a
// worker it started writes lands in the real home. The FFmpeg download
// address is one that cannot answer, so a test that would fetch from the
// real release host fails instead of reaching the network. The home is
// given back only once every worker the tests started has ended: a worker
// still running reads the user's folders from the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "src/app/workers.h"
#include "testing/enchant_folder.h"
#include "testing/scoped_env.h"
#include "testing/spell_worker_drain.h"
#include "testing/temp_folder.h"

namespace {

class PrivateHome final : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<testing::TempFolder>();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_STATE_HOME", "home/.local/state"},
    };
    for (auto [name, below] : folders)
      env_.push_back(std::make_unique<testing::ScopedEnv>(name, (*folder_ / below).native()));
    auto [enchant, words] = testing::enchant_folder_below(*folder_ / "home/.config");
    env_.push_back(std::make_unique<testing::ScopedEnv>(enchant, words));
    std::filesystem::create_directory(*folder_ / "runtime");
    std::filesystem::permissions(*folder_ / "runtime", std::filesystem::perms::owner_all);
    env_.push_back(
        std::make_unique<testing::ScopedEnv>("XDG_RUNTIME_DIR", (*folder_ / "runtime").native()));
    env_.push_back(std::make_unique<testing::ScopedEnv>(
        "MORVEX_FFMPEG_URL", "https://127.0.0.1:1/no-download-under-tests.zip"));
  }

  void TearDown() override {
    if (!morvex::wait_for_workers(std::chrono::seconds(60)))
      ADD_FAILURE() << "a worker still runs a minute after the last test";
    if (!testing::drain_spell_worker()) ADD_FAILURE() << "the spelling worker is still busy";
    env_.clear();
    folder_.reset();
  }

 private:
  std::unique_ptr<testing::TempFolder> folder_;
  std::vector<std::unique_ptr<testing::ScopedEnv>> env_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
