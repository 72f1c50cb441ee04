// The real program read by a screen reader's library: morvex on its own X
// server, the AT-SPI bus launcher and registry on the test's private bus,
// and pyatspi scripts as the client.
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/settings.h"
#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "src/tests/window_pictures.h"
#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/atspi_session.h"
#include "testing/command_run.h"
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
  // `log` is what the program finds in TARN_A11Y_LOG.
  explicit MorvexRead(bool enabled, const std::vector<std::string>& args = {},
                      const std::function<void(PrivateWorld&)>& before = {},
                      const std::string& log = "1")
      : log_env("TARN_A11Y_LOG", log) {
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

  // What the program printed on its standard error stream so far.
  [[nodiscard]] std::string printed() const {
    std::ifstream in(world.dir / "stderr.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  PrivateWorld world;
  testing::PrivateBus bus;
  testing::ScopedEnv bus_env{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
  testing::ScopedEnv log_env;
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

// A screen reader on the Audio tab of a live run sets the game volume from
// 100 to 60 through the Value interface, reads 60 back, and presses Save:
// the recorder receives the new volume. The log tells of the activation,
// the updates and each request.
TEST(MorvexA11y, AScreenReaderSetsTheGameVolumeAndSaves) {
  std::unique_ptr<::testing::FakeRecorder> recorder;
  MorvexRead run(true, {"--snap=e2e", "--live", "--scene", "settings"},
                 [&](PrivateWorld& world) { recorder = settings_recorder(world); });
  ASSERT_TRUE(run.session && run.session->up());
  const auto tab =
      parsed(run.session->run_script("do_action.py", {"Morvex", "page tab", "Audio", "click"}));
  ASSERT_EQ(tab.size(), 1u);
  const auto volume_now = [&]() -> std::optional<double> {
    const std::vector<Line> tree = run.tree();
    const Line* slider = find(tree, "slider", "Game volume");
    if (!slider || !slider->contains("value")) return std::nullopt;
    return slider->at("value").get<double>();
  };
  // The form shows the recorder's settings once its reply is in.
  ASSERT_TRUE(::testing::wait_until([&] { return volume_now() == 100.0; }, 20s)) << run.printed();
  const auto set = parsed(run.session->run_script(
      "do_action.py", {"Morvex", "slider", "Game volume", "set-value", "60"}));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].value("set", 0.0), 60.0);
  ASSERT_TRUE(::testing::wait_until([&] { return volume_now() == 60.0; }, 10s))
      << volume_now().value_or(-1);

  Settings want = Settings::defaults();
  want.audio.game_volume = 60;
  const auto sent_volume = [&] {
    for (const ::testing::FakeRequest& r : recorder->requests()) {
      if (r.command == "updateSettings" && r.message.at("payload") == want.to_value().value())
        return true;
    }
    return false;
  };
  const auto saved =
      parsed(run.session->run_script("do_action.py", {"Morvex", "push button", "Save", "click"}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].value("done", false), true);
  EXPECT_TRUE(::testing::wait_until(sent_volume, 10s));

  const std::string printed = run.printed();
  EXPECT_NE(printed.find("tarn: a11y Morvex: activated"), std::string::npos) << printed;
  EXPECT_NE(printed.find("tarn: a11y update: "), std::string::npos) << printed;
  EXPECT_NE(printed.find(" us\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("tarn: a11y Morvex: SetValue on #"), std::string::npos) << printed;
  EXPECT_NE(printed.find("tarn: a11y Morvex: Click on #"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" queued\n"), std::string::npos) << printed;
}

// With TARN_A11Y_LOG set to "0" the program says nothing of its tree or of
// the requests it takes.
TEST(MorvexA11y, ALogOfZeroPrintsNothing) {
  MorvexRead run(true, {}, {}, "0");
  ASSERT_TRUE(run.session && run.session->up());
  ASSERT_FALSE(run.tree().empty());
  const auto clicked = parsed(
      run.session->run_script("do_action.py", {"Morvex", "push button", "Settings", "click"}));
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].value("done", false), true);
  ASSERT_TRUE(::testing::wait_until([&] { return find(run.tree(), "page tab", "Audio"); }, 10s));
  EXPECT_EQ(run.printed().find("tarn: a11y"), std::string::npos) << run.printed();
}

// How many pixels of the window's picture have exactly the colour `rgb`.
std::size_t pixels_of(const tarn::RgbaImage& image, std::uint32_t rgb) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const std::uint32_t p = (std::uint32_t{image.pixels[i]} << 16) |
                            (std::uint32_t{image.pixels[i + 1]} << 8) | image.pixels[i + 2];
    if (p == rgb) ++count;
  }
  return count;
}

// Tab shows the focus ring; the ring is drawn in `rgb` once at least a
// ring's worth of pixels more than before take that colour.
::testing::AssertionResult tab_shows_ring_in(MorvexRead& run, std::uint32_t rgb) {
  auto window = run.server->find_window("Morvex");
  if (!window) return ::testing::AssertionFailure() << window.error();
  std::size_t before = 0;
  std::size_t after = 0;
  (void)::testing::wait_until(
      [&] {
        auto picture = run.server->grab(*window);
        before = picture ? pixels_of(*picture, rgb) : 0;
        return picture.has_value();
      },
      10s);
  // The pointer rests on the caption strip, where it presses nothing.
  run.server->move_pointer_in(*window, 600, 10);
  for (int tab = 0; tab < 2; ++tab)
    run.server->tap_key("Tab");
  const bool ring = ::testing::wait_until(
      [&] {
        auto picture = run.server->grab(*window);
        after = picture ? pixels_of(*picture, rgb) : 0;
        return after >= before + 60;
      },
      10s);
  if (ring) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixels of " << std::hex << rgb << std::dec << ": "
                                       << before << " before Tab, " << after << " after";
}

// The night-sky contrast theme asked for at start draws the focus ring in
// its highlight colour.
TEST(MorvexA11y, TheNightSkyThemeDrawsTheFocusRingInItsHighlight) {
  testing::ScopedEnv contrast{"TARN_CONTRAST", "nightsky"};
  MorvexRead run(true);
  ASSERT_TRUE(run.server);
  EXPECT_TRUE(tab_shows_ring_in(run, 0xd6b4fd));
}

// A desktop that turns on its high-contrast theme while the window runs
// redraws the focus ring in the desert table's highlight.
TEST(MorvexA11y, AHighContrastThemeServedWhileRunningChangesTheRing) {
  MorvexRead run(true);
  ASSERT_TRUE(run.server);
  ASSERT_FALSE(run.tree().empty());
  run.server->serve_settings({{"Net/ThemeName", "HighContrast"}});
  EXPECT_TRUE(tab_shows_ring_in(run, 0x903909));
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

// The Recording tab of a live run's settings in process, once it has the
// recorder's reply, its file name field holding `text`, clicked at `at`
// and then selected over its first six bytes as a screen reader selects
// it: what the window should show.
tarn::RgbaImage selected_file_name_picture(const std::string& text, tarn::Point at) {
  AppDriver driver({"--snap=e2e", "--live", "--scene", "settings"});
  leave_caption_room(driver);
  driver.scene("settings");
  // The driver asks the same recorder for its settings: its form loads the
  // reply before the field is changed, as the window's did.
  (void)::testing::wait_until(
      [&] {
        (void)driver.frame(0.0);
        return driver.state().settings.has_value();
      },
      10s);
  driver.state().settings_form.load(Settings::defaults());
  driver.show();
  EXPECT_TRUE(driver.press("Recording"));
  driver.state().settings_form.naming_pattern.make_mut().set_text(text);
  tarn::testing::SceneRun run(driver.hooks(), window_scene());
  (void)run.settle();
  tarn::Runtime& rt = run.runtime();
  tarn::host_pointer_move(rt, at, rt.motion.clock);
  tarn::host_pointer_press(rt, at, rt.motion.clock);
  tarn::host_pointer_release(rt, at, rt.motion.clock);
  (void)run.settle();
  std::uint64_t field = 0;
  for (const tarn::RetainedNode& node : rt.tree.nodes) {
    if (node.path.ends_with("naming/naming/input")) field = tarn::element_node_id(node.node_id);
  }
  EXPECT_NE(field, 0u);
  const tarn::A11yActionCx cx{rt.tree, rt.modal, rt.input.input_queue};
  EXPECT_TRUE(tarn::handle_a11y_action(
      cx, {atspi::Action::SetTextSelection, field, atspi::TextSelection{{field, 0}, {field, 6}}}));
  (void)run.settle();
  return run.picture();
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
  // The window highlights «{date}» as the same selection in process does.
  const tarn::RgbaImage selected_picture =
      selected_file_name_picture(pattern + "_x", {ext[0].get<float>() + ext[2].get<float>() / 2,
                                                  ext[1].get<float>() + ext[3].get<float>() / 2});
  const PictureRegion region{ext[0].get<std::uint32_t>(), ext[1].get<std::uint32_t>(),
                             ext[2].get<std::uint32_t>(), ext[3].get<std::uint32_t>()};
  EXPECT_EQ(wait_for_picture(*run.server, *window, selected_picture, region, 10s), "");

  // CopyText puts the range on the desktop's clipboard, as Ctrl+C would.
  const auto copied = read({"copy", "0", "6"});
  ASSERT_EQ(copied.size(), 2u);
  std::string clipboard;
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        clipboard = ::testing::run_command("DISPLAY=" + run.server->display() +
                                           " timeout 5 xclip -o -selection clipboard")
                        .out;
        return clipboard == "{date}";
      },
      10s))
      << clipboard;
  // PasteText at 0 reads it back into the field, before the pattern.
  const auto pasted = read({"paste", "0"});
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_EQ(pasted[1].value("done", false), true);
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        field = read();
        return !field.empty() && field[0].value("text", "") == "{date}" + pattern + "_x";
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
