// The real program read by a screen reader's library: morvex on its own X
// server, the AT-SPI bus launcher and registry on the test's private bus,
// and pyatspi scripts as the client.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "testing/atspi_session.h"
#include "testing/font_folder.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;
using Line = nlohmann::json;

std::vector<Line> parsed(const std::vector<std::string>& lines) {
  std::vector<Line> out;
  for (const auto& line : lines)
    out.push_back(Line::parse(line, nullptr, false));
  return out;
}

bool has_state(const Line& object, const std::string& state) {
  for (const auto& s : object.value("states", Line::array())) {
    if (s == state) return true;
  }
  return false;
}

const Line* find(const std::vector<Line>& tree, const std::string& role, const std::string& name) {
  for (const Line& o : tree) {
    if (o.value("role", "") == role && o.value("name", "") == name) return &o;
  }
  return nullptr;
}

class MorvexRead {
 public:
  explicit MorvexRead(bool enabled) {
    ::testing::use_private_font_folder();
    auto made =
        ::testing::Xvfb::start({.width = 2600, .height = 1800, .resources = {}, .arguments = {}});
    EXPECT_TRUE(made) << made.error();
    if (!made) return;
    server = std::move(*made);
    session = std::make_unique<testing::AtspiSession>(bus, server->display(), enabled);
    morvex = std::make_unique<RunningMorvex>(*server, ready.path(), std::vector<std::string>{},
                                             world.dir / "stderr.txt");
    EXPECT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
  }

  std::vector<Line> tree(const std::string& wait = "10") const {
    return parsed(session->run_script("read_tree.py", {"Morvex", "--wait", wait}));
  }

  PrivateWorld world;
  testing::PrivateBus bus;
  testing::ScopedEnv bus_env{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
  testing::ScopedEnv log{"TARN_A11Y_LOG", "1"};
  testing::TempFolder ready;
  std::unique_ptr<::testing::Xvfb> server;
  std::unique_ptr<testing::AtspiSession> session;
  std::unique_ptr<RunningMorvex> morvex;
};

TEST(MorvexA11y, APlayerReadsHistoryPressesSettingsAndTabsThrough) {
  MorvexRead run(true);
  ASSERT_TRUE(run.session && run.session->up());
  const auto history = run.tree();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history[0].value("role", ""), "application");
  EXPECT_EQ(history[0].value("name", ""), "Morvex");
  ASSERT_GT(history.size(), 1u);
  EXPECT_EQ(history[1].value("role", ""), "frame");
  EXPECT_EQ(history[1].value("name", ""), "Morvex");
  for (const char* name : {"Clips", "Refresh", "Settings"}) {
    const Line* button = find(history, "push button", name);
    ASSERT_TRUE(button) << name;
    EXPECT_TRUE(has_state(*button, "enabled")) << name;
    EXPECT_TRUE(has_state(*button, "focusable")) << name;
  }
  const Line* all = find(history, "page tab", "All");
  ASSERT_TRUE(all);
  EXPECT_TRUE(has_state(*all, "selected"));

  const auto clicked = parsed(
      run.session->run_script("do_action.py", {"Morvex", "push button", "Settings", "click"}));
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].value("done", false), true);
  std::vector<Line> settings;
  for (int attempt = 0; attempt < 20 && !find(settings, "page tab", "Audio"); ++attempt) {
    settings = run.tree();
  }
  EXPECT_TRUE(find(settings, "page tab", "Audio"));
  EXPECT_TRUE(find(settings, "toggle button", "Record game audio"));

  auto events = std::async(std::launch::async, [&] {
    return parsed(run.session->run_script("focus_events.py", {"Morvex", "2", "10"}));
  });
  std::this_thread::sleep_for(3s);
  // The press left focus on the screen's first button without its ring:
  // the first Tab only shows it there, the next two move it.
  for (int i = 0; i < 3; ++i) {
    run.server->tap_key("Tab");
    std::this_thread::sleep_for(300ms);
  }
  const auto seen = events.get();
  int focused = 0;
  for (const Line& e : seen) {
    if (e.value("focused", false)) ++focused;
  }
  std::string lines;
  for (const Line& e : seen)
    lines += e.dump() + "\n";
  EXPECT_EQ(focused, 2) << lines;
}

TEST(MorvexA11y, TheBridgeJoinsOnlyWhileTheStatusIsOn) {
  MorvexRead run(false);
  ASSERT_TRUE(run.session && run.session->up());
  const auto off = run.tree("2");
  ASSERT_EQ(off.size(), 1u);
  EXPECT_TRUE(off[0].contains("error"));

  ASSERT_TRUE(run.session->set_enabled(true));
  const auto on = run.tree("10");
  ASSERT_FALSE(on.empty());
  EXPECT_EQ(on[0].value("name", ""), "Morvex");

  ASSERT_TRUE(run.session->set_enabled(false));
  std::vector<Line> gone;
  for (int attempt = 0; attempt < 20; ++attempt) {
    gone = run.tree("0");
    if (gone.size() == 1 && gone[0].contains("error")) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_TRUE(gone[0].contains("error"));
}

}  // namespace
}  // namespace morvex::app_testing
