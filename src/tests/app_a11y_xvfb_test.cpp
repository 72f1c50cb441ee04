// The real program read by a screen reader's library: morvex on its own X
// server, the AT-SPI bus launcher and registry on the test's private bus,
// and pyatspi scripts as the client.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/settings.h"
#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "testing/atspi_session.h"
#include "testing/fake_recorder.h"
#include "testing/font_folder.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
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
  explicit MorvexRead(bool enabled, const std::vector<std::string>& args = {},
                      const std::function<void(PrivateWorld&)>& before = {}) {
    ::testing::use_private_font_folder();
    if (before) before(world);
    auto made =
        ::testing::Xvfb::start({.width = 2600, .height = 1800, .resources = {}, .arguments = {}});
    EXPECT_TRUE(made) << made.error();
    if (!made) return;
    server = std::move(*made);
    session = std::make_unique<testing::AtspiSession>(bus, server->display(), enabled);
    morvex = std::make_unique<RunningMorvex>(*server, ready.path(), args, world.dir / "stderr.txt");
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

// A live run's recorder that answers the default settings and lets every
// other request succeed.
std::unique_ptr<::testing::FakeRecorder> settings_recorder(PrivateWorld& world) {
  auto fake = std::make_unique<::testing::FakeRecorder>(world.dir / "record-daemon-scratch");
  fake->on("getStatus", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, {{"status", "monitoring"}, {"is_recording", false}});
  });
  fake->on("getSettings", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(r, Settings::defaults().to_value().value());
  });
  fake->on_any([](const ::testing::FakeRequest& r) { return ::testing::FakeAnswer::no_data(r); });
  fake->on("getAudioDevices", [](const ::testing::FakeRequest& r) {
    return ::testing::FakeAnswer::data(
        r, {{"input_devices", json::Array{}}, {"output_devices", json::Array{}}});
  });
  return fake;
}

// The bounding box of the pixels inside `box` (window pixels x, y, w, h)
// brighter than the field's dark face: the ink of its text.
std::optional<std::array<int, 4>> ink_box(const tarn::RgbaImage& image,
                                          const std::array<int, 4>& box) {
  std::optional<std::array<int, 4>> ink;
  for (int y = box[1]; y < box[1] + box[3] && y < static_cast<int>(image.height); ++y) {
    for (int x = box[0]; x < box[0] + box[2] && x < static_cast<int>(image.width); ++x) {
      if (x < 0 || y < 0) continue;
      const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      if (p[0] + p[1] + p[2] < 3 * 150) continue;
      if (!ink) ink = std::array<int, 4>{x, y, x + 1, y + 1};
      (*ink)[0] = std::min((*ink)[0], x);
      (*ink)[1] = std::min((*ink)[1], y);
      (*ink)[2] = std::max((*ink)[2], x + 1);
      (*ink)[3] = std::max((*ink)[3], y + 1);
    }
  }
  return ink;
}

// The file name field of a live run's settings read through the Text
// interface, typed into on the X server with the events that follow,
// selected and replaced through pyatspi, and saved with what it replaced.
TEST(MorvexA11y, AScreenReaderReadsTypesIntoAndReplacesTheFileName) {
  std::unique_ptr<::testing::FakeRecorder> recorder;
  MorvexRead run(true, {"--snap=e2e", "--live", "--scene", "settings"},
                 [&](PrivateWorld& world) { recorder = settings_recorder(world); });
  ASSERT_TRUE(run.session && run.session->up());
  const auto tab =
      parsed(run.session->run_script("do_action.py", {"Morvex", "page tab", "Recording", "click"}));
  ASSERT_EQ(tab.size(), 1u);
  const std::string pattern = Settings::defaults().output.naming_pattern;
  const auto read = [&](std::vector<std::string> operation = {}) {
    std::vector<std::string> args{"Morvex", "entry", "{date}"};
    args.insert(args.end(), operation.begin(), operation.end());
    return parsed(run.session->run_script("read_text.py", args));
  };
  std::vector<Line> field;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        field = read();
        return !field.empty() && field[0].value("text", "") == pattern;
      },
      20s))
      << (field.empty() ? "" : field[0].dump()) << run.world.dir.path();
  EXPECT_EQ(field[0].value("count", 0), static_cast<int>(pattern.size()));
  EXPECT_TRUE(field[0].at("caret").is_number_integer());
  ASSERT_TRUE(field[0].at("chars").is_array()) << field[0].dump();

  // The characters' boxes cover the text's ink on the window within a pixel.
  auto window = run.server->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();
  const auto ext = field[0].at("extents");
  const auto chars = field[0].at("chars");
  // The tree can tell of the field before the window has drawn its tab.
  std::optional<std::array<int, 4>> ink;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        auto picture = run.server->grab(*window);
        if (picture)
          ink = ink_box(*picture, {chars[0].get<int>() - 4, chars[1].get<int>(),
                                   chars[2].get<int>() + 8, chars[3].get<int>()});
        return ink.has_value();
      },
      10s));
  EXPECT_GE((*ink)[0], chars[0].get<int>() - 1);
  EXPECT_LE((*ink)[2], chars[0].get<int>() + chars[2].get<int>() + 1);

  auto events = std::async(std::launch::async, [&] {
    return parsed(run.session->run_script("text_events.py", {"Morvex", "8"}));
  });
  std::this_thread::sleep_for(3s);
  run.server->move_pointer_in(*window, ext[0].get<int>() + ext[2].get<int>() / 2,
                              ext[1].get<int>() + ext[3].get<int>() / 2);
  run.server->click(1);
  std::this_thread::sleep_for(300ms);
  run.server->tap_key("End");
  ASSERT_TRUE(run.server->type_text("_x"));
  const auto heard = events.get();
  std::string inserted;
  int first_insert = -1;
  int caret = -1;
  std::string lines;
  for (const Line& e : heard) {
    lines += e.dump() + "\n";
    // The form's "Unsaved changes" label changes too.
    if (e.value("role", "") != "entry") continue;
    if (e.value("kind", "") == "insert") {
      if (first_insert < 0) first_insert = e.value("start", -1);
      inserted += e.value("text", "");
    }
    if (e.value("kind", "") == "caret") caret = e.value("offset", -1);
  }
  EXPECT_EQ(inserted, "_x") << lines;
  EXPECT_EQ(first_insert, 24) << lines;
  EXPECT_EQ(caret, 26) << lines;
  field = read();
  ASSERT_FALSE(field.empty());
  EXPECT_EQ(field[0].value("text", ""), pattern + "_x");
  EXPECT_EQ(field[0].value("caret", -1), 26);

  const auto selected = read({"select", "0", "6"});
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[1].value("done", false), true);
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        field = read();
        return !field.empty() && field[0].value("caret", -1) == 6;
      },
      10s))
      << (field.empty() ? "" : field[0].dump());

  const auto replaced = read({"contents", "abc"});
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[1].value("done", false), true);
  std::vector<Line> now;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        now = parsed(run.session->run_script("read_text.py", {"Morvex", "entry", "abc"}));
        return !now.empty() && now[0].value("text", "") == "abc";
      },
      10s));
  Settings want = Settings::defaults();
  want.output.naming_pattern = "abc";
  bool saved = false;
  for (int i = 0; i < 10 && !saved; ++i) {
    (void)run.session->run_script("do_action.py", {"Morvex", "push button", "Save", "click"});
    saved = ::testing::wait_until(
        [&] {
          for (const ::testing::FakeRequest& r : recorder->requests()) {
            if (r.command == "updateSettings" && r.message.at("payload") == want.to_value().value())
              return true;
          }
          return false;
        },
        2s);
  }
  EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace morvex::app_testing
