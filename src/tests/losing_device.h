#pragma once

// The real program under the test's Vulkan layer (testing/lose_device),
// which fails the next submission with a lost device once the trigger
// file appears, as a driver does after a GPU reset, and then as many
// device creations as the file says.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morvex_programs.h"
#include "src/tests/morvex_under_x.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {

struct LosingDevice {
  testing::TempFolder folder;
  std::filesystem::path trigger = folder.path() / "lose";

  // The program alone loads the layer: the test's own device draws the
  // pictures it compares with.
  void start(MorvexUnderXTest& app, std::vector<std::string> args) const {
    const testing::ScopedEnv layer_path{"VK_LAYER_PATH", LOSE_DEVICE_LAYER_DIR};
    const testing::ScopedEnv layers{"VK_INSTANCE_LAYERS", "VK_LAYER_MORVEX_lose_device"};
    const testing::ScopedEnv file{"MORVEX_LOSE_DEVICE_FILE", trigger.string()};
    app.start(std::move(args));
  }
  // The next submission loses its device; the first `refused_devices`
  // devices made after it fail.
  void lose(int refused_devices) const { std::ofstream(trigger) << refused_devices << "\n"; }
  [[nodiscard]] bool lost() const { return !std::filesystem::exists(trigger); }
};

}  // namespace morvex::app_testing
