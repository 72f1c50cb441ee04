#pragma once

// A player's journey: the real program in a desktop session (openbox, the
// desktop services the journey asks for), shared with the process's other
// journeys that ask for the same, with a recorder stand-in and folders of
// the journey's own, driven only through the X server. Where an element lies is
// read from the same state laid out in process with the window's fonts;
// what happened is read from the window's pixels and properties, the
// recorder's requests and the files on disk.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvex_programs.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "src/settings.h"
#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "src/tests/window_pictures.h"
#include "tarn-image/png/png.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/desktop_session.h"
#include "testing/shared_desktop_session.h"
#include "testing/spell_worker_drain.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {

using namespace std::chrono_literals;

class MorvexJourney {
 public:
  struct Setup {
    ::testing::DesktopSession::Options session{};
    // The recorder stand-in runs before the program starts.
    bool recorder = true;
    std::vector<std::string> args{"--snap=e2e", "--live"};
    // Runs once the session's folders exist, before the program starts.
    std::function<void(::testing::DesktopSession&)> before_launch;
  };

  // Takes a session, starts the recorder and the program; the window is
  // found once the program has shown its first frame.
  void start(Setup setup) {
    ::testing::use_private_font_folder();
    auto made = ::testing::take_desktop_session(setup.session);
    ASSERT_TRUE(made) << made.error();
    session = std::move(*made);
    if (setup.recorder) {
      auto started = session->start_recorder(RECORD_DAEMON_EXE);
      ASSERT_TRUE(started) << started.error();
    }
    if (setup.before_launch) setup.before_launch(*session);
    std::vector<std::string> argv{MORVEX_EXE};
    argv.insert(argv.end(), setup.args.begin(), setup.args.end());
    auto launched = session->launch(argv, "morvex", {{"TARN_READY_DIR", ready.path().string()}});
    ASSERT_TRUE(launched) << launched.error();
    morvex = std::move(*launched);
    ASSERT_FALSE(wait_ready(ready.path(), 30s).empty())
        << "no first frame; logs in " << session->write_failure(test_name()).string();
    auto found = x().find_window("Morvex");
    ASSERT_TRUE(found) << found.error();
    window = *found;
    driver = std::make_unique<AppDriver>(std::vector<std::string>{"--snap=e2e"});
    leave_caption_room(*driver);
  }

  ~MorvexJourney() {
    if (morvex.running()) {
      x().send_close(window);
      (void)morvex.wait_exit(5s);
    }
    // The copy's fields may have posted words to the spelling worker, which
    // must not open its dictionary once the session's folders are gone.
    (void)::testing::drain_spell_worker();
  }

  [[nodiscard]] ::testing::Xvfb& x() { return session->x(); }

  // Where the window draws the element keyed `key` (or, with `by_path`,
  // whose path ends with it) in the in-process copy's state, laid out at
  // the window's size with the window's fonts.
  [[nodiscard]] std::optional<tarn::Rect> box(std::string_view key, bool by_path = false) {
    tarn::testing::SceneRun run(driver->hooks(), window_scene(scale));
    (void)run.settle();
    const tarn::Runtime& rt = run.runtime();
    for (std::size_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i) {
      const tarn::RetainedNode& node = rt.tree.nodes[i];
      const bool hit = by_path ? node.path.ends_with(key) : node.key == key;
      const tarn::Rect& r = rt.paint.painted[i].rect;
      if (hit && r.width > 0.0f && r.height > 0.0f) return r;
    }
    return std::nullopt;
  }

  // The pointer onto the centre of a box of the window (logical points).
  void point_at(const tarn::Rect& r) {
    x().move_pointer_in(window, static_cast<std::int32_t>(std::lround((r.x + r.width / 2) * scale)),
                        static_cast<std::int32_t>(std::lround((r.y + r.height / 2) * scale)));
  }
  // The pointer off every control, on the status bar's middle, where
  // nothing takes hover.
  void rest_pointer() {
    x().move_pointer_in(window, static_cast<std::int32_t>(std::lround(600 * scale)),
                        static_cast<std::int32_t>(std::lround(790 * scale)));
  }
  // A primary click on the element keyed `key` where the copy shows it;
  // false when the copy has no such element. The journey brings the copy
  // to the screen the click opens.
  bool click(std::string_view key) {
    const std::optional<tarn::Rect> r = box(key);
    if (!r) return false;
    point_at(*r);
    x().click(1);
    return true;
  }

  // The recorder's requests of one command, their JSON in order.
  [[nodiscard]] std::vector<json::Value> requests(std::string_view command) const {
    std::vector<json::Value> out;
    for (const std::string& line : session->recorder_requests()) {
      json::Value request = json::parse(line).value_or(nullptr);
      if (!request.is_object()) continue;
      const json::Value name = request.value("command", json::Value());
      if (name.is_string() && name.get<std::string>() == command) out.push_back(request);
    }
    return out;
  }

  // What the program printed so far.
  [[nodiscard]] std::string printed() const {
    std::ifstream in(session->logs() / "morvex.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  [[nodiscard]] static std::string test_name() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }

  ::testing::SharedDesktopSession session;
  testing::TempFolder ready;
  ::testing::ChildProcess morvex;
  std::uint64_t window = 0;
  float scale = 1.0f;
  // The same screens in process, for where their elements lie.
  std::unique_ptr<AppDriver> driver;
};

// A finished game as the recorder leaves its timeline: its queue, the day
// and hour it was played and the player's end-of-game figures, without a video.
inline void write_history_game(const ::testing::DesktopSession& session, std::string_view id,
                               std::string_view queue, int day, bool won, int hour = 18) {
  const std::filesystem::path timelines = session.recordings() / "timelines";
  std::filesystem::create_directories(timelines);
  std::ofstream(timelines / (std::string(id) + ".json")) << fmt::format(
      R"({{"recording_id": "{}", "start_time": "2026-03-{:02}T{:02}:00:00Z",)"
      R"( "end_time": "2026-03-{:02}T{:02}:25:00Z", "duration_secs": 1500, "events": [],)"
      R"( "raw_session": {{"gameData": {{"queue": {{"name": "{}"}}}}}},)"
      R"( "raw_end_game_stats": {{"gameLength": 1500, "localPlayer": {{"riotIdGameName": "Tester",)"
      R"( "riotIdTagLine": "EUW", "stats": {{"WIN": {}, "LOSE": {}, "CHAMPIONS_KILLED": 10,)"
      R"( "NUM_DEATHS": 2, "ASSISTS": 5, "MINIONS_KILLED": 200, "GOLD_EARNED": 12345,)"
      R"( "VISION_SCORE": 31}}}}}}}})",
      id, day, hour, day, hour, queue, won ? 1 : 0, won ? 0 : 1);
}

// The demo's History with no recorder: nothing but the player changes it.
inline MorvexJourney::Setup demo_history() {
  MorvexJourney::Setup setup;
  setup.recorder = false;
  setup.args = {"--snap=demo", "--scene", "history"};
  return setup;
}

// A box of the window, in pixels, as a region of its picture.
inline PictureRegion journey_region(const tarn::Rect& r) {
  return PictureRegion{static_cast<std::uint32_t>(std::max(r.x, 0.0f)),
                       static_cast<std::uint32_t>(std::max(r.y, 0.0f)),
                       static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height)};
}

// Whether the window shows `region` as `want` draws it, waiting until it
// does.
inline ::testing::AssertionResult window_shows(MorvexJourney& journey, std::string_view what,
                                               const tarn::RgbaImage& want, PictureRegion region) {
  std::string differ;
  const ::testing::AssertionResult shown = ::testing::journey_wait(*journey.session, what, [&] {
    differ = wait_for_picture(journey.x(), journey.window, want, region, 0ms);
    return differ.empty();
  });
  if (shown) return shown;
  // Beside the session's screen, what the copy drew and the window showed.
  const std::filesystem::path folder = journey.session->write_failure(MorvexJourney::test_name());
  (void)tarn::write_png_file(want, folder / "copy.png");
  if (auto grabbed = journey.x().grab(journey.window))
    (void)tarn::write_png_file(*grabbed, folder / "window.png");
  return ::testing::AssertionFailure() << shown.message() << ": " << differ;
}

// Whether the window shows `region` as the copy draws it, waiting until
// it does.
inline ::testing::AssertionResult window_shows(MorvexJourney& journey, std::string_view what,
                                               PictureRegion region) {
  return window_shows(journey, what, window_picture(*journey.driver), region);
}

// The copy's clock runs until its motion rests, so that what enters or
// grows stands where the settled window shows it.
inline void settle_copy(MorvexJourney& journey) {
  for (int i = 0; i < 120 && journey.driver->frame(1.0 / 60.0); ++i) {
  }
  journey.driver->show();
}

// The copy reads the recorder's timelines as the window does; true once
// it holds `games` rows.
inline ::testing::AssertionResult copy_reads_history(MorvexJourney& journey, std::size_t games) {
  AppState& copy = journey.driver->state();
  copy.reload_history();
  return ::testing::journey_wait(*journey.session, "the copy reads the games", [&] {
    (void)journey.driver->frame(0.0);
    return copy.history_loaded && !copy.history_rx && copy.history.size() == games;
  });
}

// Settings' Recording tab, open in the window and in the copy, with the
// form as the recorder sent it.
inline void open_recording_settings(MorvexJourney& journey) {
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the recorder asked for its settings",
      [&] { return !journey.requests("getSettings").empty(); }, 20s));
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-settings"));
  journey.driver->scene("settings");
  ASSERT_TRUE(journey.click("Recording"));
  journey.driver->state().settings_tab = SettingsTab::Recording;
  journey.driver->state().settings_form.load(Settings::defaults());
  // Until the recorder's reply is in, the form shows the defaults, which
  // the reply then replaces: the player edits it only once the header no
  // longer says "Loading".
  const std::optional<tarn::Rect> saved = journey.box("save-state");
  ASSERT_TRUE(saved);
  ASSERT_TRUE(
      window_shows(journey, "the form holds the recorder's settings", journey_region(*saved)));
}

// A text of the output section of the last settings the recorder was
// sent ("naming_pattern", "path"); none before the first save.
inline std::optional<std::string> sent_output_text(const MorvexJourney& journey,
                                                   std::string_view key) {
  const std::vector<json::Value> saves = journey.requests("updateSettings");
  if (saves.empty()) return std::nullopt;
  const json::Value& payload = saves.back()["payload"];
  if (!payload.is_object() || !payload["output"].is_object()) return std::nullopt;
  const json::Value& text = payload["output"][std::string(key)];
  if (!text.is_string()) return std::nullopt;
  return text.get<std::string>();
}

}  // namespace morvex::app_testing
