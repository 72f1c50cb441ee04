#pragma once

// The real program in its window on a desktop session of the test's own,
// and the same arguments in process, where a test repeats the window's
// input.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "src/tests/window_pictures.h"
#include "testing/desktop_session.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {

using namespace std::chrono_literals;

// The real program on a session with no window manager and no desktop
// service, and the same arguments in process.
class MorvexUnderXTest {
 public:
  // `before` runs once the world exists and before the program starts.
  void start(std::vector<std::string> args, std::optional<std::string> resources = std::nullopt,
             const std::function<void(PrivateWorld&)>& before = {}) {
    ::testing::use_private_font_folder();
    if (before) before(world);
    // Room for a 1800 × 1200 window placed for 1200 × 800: a grab needs
    // the whole window on the screen. No window manager: these tests play
    // its part where they need it.
    ::testing::DesktopSession::Options options;
    options.width = 2600;
    options.height = 1800;
    options.resources = std::move(resources);
    options.window_manager = false;
    options.own_folders = false;
    auto made = ::testing::DesktopSession::start(std::move(options));
    ASSERT_TRUE(made) << made.error();
    session = std::move(*made);
    server = &session->x();
    // No tray host answers on this bus.
    bus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (world.dir / "no-bus").string());
    morvex = std::make_unique<RunningMorvex>(*server, ready.path(), args, world.dir / "stderr.txt");
    ASSERT_GT(morvex->pid(), 0);
    ASSERT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
    auto found = server->find_window("Morvex");
    ASSERT_TRUE(found) << found.error();
    window = *found;
    driver = std::make_unique<AppDriver>(std::move(args));
    leave_caption_room(*driver);
  }

  // XTest's click at the centre of the element keyed `key` where the
  // in-process frame drew it; the driver takes the same click.
  void click(std::string_view key) {
    driver->show();
    const std::optional<tarn::Point> at = driver->centre_of(key);
    ASSERT_TRUE(at) << "no element " << key;
    server->move_pointer_in(window, static_cast<std::int32_t>(std::lround(at->x)),
                            static_cast<std::int32_t>(std::lround(at->y)));
    server->click(1);
    ASSERT_TRUE(driver->press(key));
  }

  // How the window differs from the driver's picture once it settles.
  std::string shows_the_driver() {
    return wait_for_picture(*server, window, window_picture(*driver));
  }

  // What the program printed on its standard error stream so far.
  std::string printed() const {
    std::ifstream in(world.dir / "stderr.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  PrivateWorld world;
  std::unique_ptr<::testing::DesktopSession> session;
  std::optional<testing::ScopedEnv> bus;
  testing::TempFolder ready;
  ::testing::Xvfb* server = nullptr;
  std::unique_ptr<RunningMorvex> morvex;
  std::uint64_t window = 0;
  std::unique_ptr<AppDriver> driver;
};

}  // namespace morvex::app_testing
