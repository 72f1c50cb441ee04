#include <gtest/gtest.h>
#include <spawn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/app/clip_screen_state.h"
#include "src/settings.h"
#include "src/tests/app_driver.h"
#include "src/tests/morvex_journey_pixels.h"
#include "src/tests/morvex_under_x.h"
#include "src/tests/stepped_recording.h"
#include "src/tests/window_pictures.h"
#include "tarn-media/media_player.h"
#include "tarn-media/testing/scripted_player.h"
#include "tarn-media/vblank_timing.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/command_run.h"
#include "testing/fake_recorder.h"
#include "testing/sound_sink.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

extern char** environ;

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

// One user action in the window, then the picture it must come to.
struct Action {
  // Clicked first, when given.
  const char* click;
  // Tapped after the click, as X names the key; the driver's key below.
  const char* keysym;
  std::optional<tarn::KeyEvent> key;
};

struct InputRun {
  const char* name;
  const char* scene;
  std::vector<Action> actions;
};

tarn::KeyEvent tarn_key(tarn::Key key) {
  return tarn::KeyEvent{std::move(key), false, false, false, false, false};
}

class MorvexInput : public ::testing::TestWithParam<InputRun> {};

// Clicks and keys in the real window end where the same input ends in
// process: each action's picture is polled for (with a bound), never
// timed.
TEST_P(MorvexInput, TheWindowShowsWhatTheSameInputDrawsInProcess) {
  const InputRun& run = GetParam();
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", run.scene});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene(run.scene);
  ASSERT_EQ(app.shows_the_driver(), "") << "before any input";
  for (const Action& action : run.actions) {
    SCOPED_TRACE(action.click ? action.click : action.keysym);
    if (action.click != nullptr) app.click(action.click);
    if (action.keysym != nullptr) {
      app.server->tap_key(action.keysym);
      ASSERT_TRUE(action.key);
      (void)app.driver->key(*action.key);
    }
    EXPECT_EQ(app.shows_the_driver(), "");
  }
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

using Kind = tarn::Key::Kind;

INSTANTIATE_TEST_SUITE_P(
    Runs, MorvexInput,
    ::testing::Values(
        InputRun{"SettingsInTheTopBar", "history", {{"open-settings", nullptr, std::nullopt}}},
        // The click on the status line gives the window the keyboard.
        InputRun{"DigitsSwitchScreens",
                 "history",
                 {{"status-text", "2", tarn_key(tarn::Key::text_key("2"))},
                  {nullptr, "3", tarn_key(tarn::Key::text_key("3"))},
                  {nullptr, "1", tarn_key(tarn::Key::text_key("1"))}}},
        // A click inside the dialog keeps it open.
        InputRun{"EscapeClosesTheDeleteDialog",
                 "delete",
                 {{"delete-question", "Escape", tarn_key(tarn::Key::named(Kind::Escape))}}}),
    [](const ::testing::TestParamInfo<InputRun>& info) { return info.param.name; });

// One runtime in process that takes the window's input in order, for what
// a fresh picture of the state cannot show: where the focus is.
class InProcessWindow {
 public:
  explicit InProcessWindow(AppDriver& driver) : run_(driver.hooks(), window_scene()) {
    (void)run_.settle();
  }

  void click(tarn::Point at) {
    tarn::Runtime& rt = run_.runtime();
    tarn::host_pointer_move(rt, at, rt.motion.clock);
    tarn::host_pointer_press(rt, at, rt.motion.clock);
    tarn::host_pointer_release(rt, at, rt.motion.clock);
    (void)run_.settle();
  }
  void tab() {
    tarn::KeyHeader header;
    header.physical = static_cast<std::uint8_t>(tarn::PhysicalKey::Tab);
    header.pressed = 1;
    (void)tarn::key_entry(tarn::key_entry_records(run_.runtime()), header,
                          tarn::KeyEvent{tarn::Key::named(Kind::Tab)});
    (void)run_.settle();
    header.pressed = 0;
    (void)tarn::key_entry(tarn::key_entry_records(run_.runtime()), header, std::nullopt);
    (void)run_.settle();
  }
  // Notches of the wheel at `at`, one event each, as X sends them; negative
  // toward the end of the content.
  void wheel(tarn::Point at, int notches) {
    tarn::Runtime& rt = run_.runtime();
    tarn::host_pointer_move(rt, at, rt.motion.clock);
    for (int i = 0; i < std::abs(notches); ++i) {
      tarn::host_wheel_notches(rt, at, tarn::WheelNotches{.dy = notches < 0 ? -1.0f : 1.0f},
                               rt.motion.clock);
    }
    (void)run_.settle();
  }
  [[nodiscard]] tarn::RgbaImage picture() { return run_.picture(); }
  [[nodiscard]] const tarn::Runtime& runtime() { return run_.runtime(); }
  [[nodiscard]] std::optional<std::string> focused() {
    return run_.runtime().focus_state.focus.focused_key;
  }

 private:
  tarn::testing::SceneRun run_;
};

// Moves the server's pointer onto the centre of the element keyed `key` as
// the in-process runtime drew it, on whole pixels; the point it moved to.
std::optional<tarn::Point> pointer_onto(MorvexUnderXTest& app, InProcessWindow& same,
                                        std::string_view key) {
  std::optional<tarn::Point> at = centre_in(same.runtime(), key);
  if (!at) return std::nullopt;
  at = tarn::Point{std::round(at->x), std::round(at->y)};
  app.server->move_pointer_in(app.window, static_cast<std::int32_t>(at->x),
                              static_cast<std::int32_t>(at->y));
  return at;
}

// Tab in the real window moves its focus ring from element to element as
// the same Tabs do in one runtime in process.
TEST(MorvexFocusWindow, TabMovesTheFocusRing) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  InProcessWindow same(*app.driver);
  app.click("status-text");
  const std::optional<tarn::Point> status = app.driver->centre_of("status-text");
  ASSERT_TRUE(status);
  same.click(*status);
  std::optional<std::string> before = same.focused();
  for (int tab = 1; tab <= 2; ++tab) {
    SCOPED_TRACE(tab);
    app.server->tap_key("Tab");
    same.tab();
    ASSERT_TRUE(same.focused());
    EXPECT_NE(same.focused(), before);
    before = same.focused();
    EXPECT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "");
  }
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// The sixty games of scene "many" show as in process before any input, in
// the order the scene made them,
// and three notches of the wheel over the list scroll it as they scroll
// the same runtime in process: 100 points a notch.
TEST(MorvexHistoryWindow, ThreeWheelNotchesScrollTheList) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "many"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("many");
  // The server's pointer starts at the middle of its screen, on a game
  // of the window: it is taken off the window first.
  app.server->move_pointer_in(app.window, -20, -20);
  // The list's thumb comes with the frame after the first, once the list
  // has reported how far it scrolls: the settled runtime draws it.
  InProcessWindow same(*app.driver);
  ASSERT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "") << "before any input";
  const std::optional<tarn::Point> at = pointer_onto(app, same, "list-scroller");
  ASSERT_TRUE(at);
  app.server->wheel(-3);
  same.wheel(*at, -3);
  EXPECT_EQ(scroll_offset_in(same.runtime(), "games"), 300.0);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// Tab from game to game of scene "many" reaches one below the view, which
// the list scrolls into view in the window as in process.
TEST(MorvexHistoryWindow, TabToAGameBelowTheViewBringsItIn) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "many"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("many");
  app.server->move_pointer_in(app.window, -20, -20);
  InProcessWindow same(*app.driver);
  ASSERT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "");
  // A click on the status line gives the window the keyboard.
  const std::optional<tarn::Point> at = pointer_onto(app, same, "status-text");
  ASSERT_TRUE(at);
  app.server->click(1);
  same.click(*at);
  const auto on_game = [&](std::string_view key) {
    const std::optional<std::string> focused = same.focused();
    return focused && focused->find(key) != std::string::npos;
  };
  // Each Tab waits for its stop to show, as a player's eye does: a reveal
  // that only a later key press brings in fails here.
  for (int tab = 0; tab < 60 && !on_game("game-7"); ++tab) {
    app.server->tap_key("Tab");
    same.tab();
    ASSERT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "")
        << "after Tab " << tab + 1 << " onto " << same.focused().value_or("no focus");
  }
  ASSERT_TRUE(on_game("game-7")) << same.focused().value_or("no focus");
  EXPECT_GT(scroll_offset_in(same.runtime(), "games").value_or(0.0), 0.0);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, same.picture()), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// A click on a game of the history opens its review, which the review
// loader fills in its own time in the window as in process.
TEST(MorvexHistoryWindow, AClickOnAGameOpensItsReview) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  app.click("game-0");
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        (void)app.driver->frame(0.0);
        return !app.driver->state().review_rx;
      },
      10s));
  EXPECT_EQ(app.driver->state().screen, Screen::Review);
  EXPECT_EQ(app.shows_the_driver(), "") << app.printed();
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// A live run on the settings screen, its recorder a fake that answers the
// default settings and lets every other request succeed.
class LiveSettings {
 public:
  LiveSettings() {
    app.start(
        {"--snap=e2e", "--live", "--scene", "settings"}, std::nullopt, [&](PrivateWorld& world) {
          recorder = std::make_unique<::testing::FakeRecorder>(world.dir / "record-daemon-scratch");
          answer(*recorder);
        });
    if (app.driver) app.driver->scene("settings");
  }

  [[nodiscard]] std::vector<::testing::FakeRequest> saves() const {
    std::vector<::testing::FakeRequest> out;
    for (const ::testing::FakeRequest& r : recorder->requests())
      if (r.command == "updateSettings") out.push_back(r);
    return out;
  }
  [[nodiscard]] std::string commands() const {
    std::string out;
    for (const ::testing::FakeRequest& r : recorder->requests())
      out += r.command + " ";
    return out;
  }
  [[nodiscard]] bool asked_for_settings() const {
    return ::testing::wait_until(
        [&] {
          for (const ::testing::FakeRequest& r : recorder->requests())
            if (r.command == "getSettings") return true;
          return false;
        },
        20s);
  }

  // Save does nothing until the form has loaded the reply: the click is
  // repeated, within a bound, until one more save goes out.
  void save() {
    const std::size_t before = saves().size();
    app.driver->show();
    const std::optional<tarn::Point> at = app.driver->centre_of("save");
    ASSERT_TRUE(at);
    app.server->move_pointer_in(app.window, static_cast<std::int32_t>(std::lround(at->x)),
                                static_cast<std::int32_t>(std::lround(at->y)));
    for (int i = 0; i < 20 && saves().size() == before; ++i) {
      app.server->click(1);
      (void)::testing::wait_until([&] { return saves().size() > before; }, 1s);
    }
  }

  // Where the window draws the element whose path ends with `path` in the
  // driver's state: laid out with the fonts the window has, which the
  // driver's own frames lack.
  [[nodiscard]] std::optional<tarn::Rect> drawn(std::string_view path) {
    tarn::testing::SceneSize size{1200, 800, 1.0f, tarn::testing::SceneTheme::Dark};
    size.caption_height = kWindowCaption;
    tarn::testing::SceneRun run(app.driver->hooks(), size);
    const tarn::Runtime& rt = run.runtime();
    for (std::size_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i)
      if (rt.tree.nodes[i].path.ends_with(path)) return rt.paint.painted[i].rect;
    return std::nullopt;
  }

  MorvexUnderXTest app;
  std::unique_ptr<::testing::FakeRecorder> recorder;
  const json::Value settings = Settings::defaults().to_value().value();

 private:
  void answer(::testing::FakeRecorder& fake) const {
    fake.on("getStatus", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, {{"status", "monitoring"}, {"is_recording", false}});
    });
    fake.on("getSettings", [settings = settings](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, settings);
    });
    // Every other request succeeds, so that no notice moves the form down
    // from where the driver draws it.
    fake.on_any([](const ::testing::FakeRequest& r) { return ::testing::FakeAnswer::no_data(r); });
    fake.on("getAudioDevices", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(
          r, {{"input_devices", json::Array{}}, {"output_devices", json::Array{}}});
    });
  }
};

// Save on the settings form of a live run sends the form, as the recorder
// gave it, back to the recorder.
TEST(MorvexSettingsWindow, SaveSendsTheFormToTheRecorder) {
  LiveSettings live;
  ASSERT_NE(live.app.driver, nullptr);
  ASSERT_TRUE(live.asked_for_settings());
  live.save();
  const std::vector<::testing::FakeRequest> sent = live.saves();
  ASSERT_FALSE(sent.empty()) << "the recorder heard: " << live.commands() << live.app.printed();
  EXPECT_EQ(sent[0].message.at("payload"), live.settings);
  live.app.server->send_close(live.app.window);
  EXPECT_EQ(live.app.morvex->wait_exit(20s), 0);
}

// Keys typed on the window into the file name field edit the form: Ctrl+A
// and "Ab_C{x}!" replace the pattern, and Save sends it as typed.
TEST(MorvexSettingsWindow, TypedKeysEditTheNamingPattern) {
  LiveSettings live;
  ASSERT_NE(live.app.driver, nullptr);
  ASSERT_TRUE(live.asked_for_settings());
  live.app.click("Recording");
  // The window has loaded the reply once its field shows the pattern the
  // driver's form shows with the same settings.
  live.app.driver->state().settings_form.load(Settings::defaults());
  const std::optional<tarn::Rect> field = live.drawn("naming/naming/input");
  ASSERT_TRUE(field);
  const PictureRegion region{
      static_cast<std::uint32_t>(field->x), static_cast<std::uint32_t>(field->y),
      static_cast<std::uint32_t>(field->width), static_cast<std::uint32_t>(field->height)};
  ASSERT_EQ(wait_for_picture(*live.app.server, live.app.window, window_picture(*live.app.driver),
                             region, 20s),
            "");
  live.app.server->move_pointer_in(
      live.app.window, static_cast<std::int32_t>(std::lround(field->x + field->width / 2)),
      static_cast<std::int32_t>(std::lround(field->y + field->height / 2)));
  live.app.server->click(1);
  live.app.server->key("Control_L", true);
  live.app.server->tap_key("a");
  live.app.server->key("Control_L", false);
  // Capitals and shifted signs need Shift held, as a keyboard types them.
  ASSERT_TRUE(live.app.server->type_text("Ab_C{x}!"));
  live.save();
  const std::vector<::testing::FakeRequest> sent = live.saves();
  ASSERT_EQ(sent.size(), 1u) << live.commands() << live.app.printed();
  Settings want = Settings::defaults();
  want.output.naming_pattern = "Ab_C{x}!";
  EXPECT_EQ(sent[0].message.at("payload"), want.to_value().value()) << live.app.printed();
  live.app.server->send_close(live.app.window);
  EXPECT_EQ(live.app.morvex->wait_exit(20s), 0);
}

// The review of the demo's sample game with a clip on disk that FFmpeg
// can't read: the stage shows the failed player's text, no longer that
// this build plays no video.
TEST(MorvexReviewWindow, TheStageShowsTheFailedPlayersText) {
  MorvexUnderXTest app;
  std::optional<testing::ScopedEnv> video;
  app.start({"--snap=demo", "--scene", "review"}, std::nullopt, [&](PrivateWorld& world) {
    world.dir.write("sample.mp4", "v");
    video.emplace("MV_DEMO_VIDEO", (world.dir / "sample.mp4").string());
  });
  ASSERT_NE(app.driver, nullptr);
  tarn::install_media_player();
  tarn::set_live_window(true);
  app.driver->scene("review");
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        (void)app.driver->frame(0.0);
        return app.driver->tree().find("FFmpeg can't read this format") != std::string::npos;
      },
      10s))
      << app.driver->tree();
  EXPECT_EQ(app.driver->tree().find("video playback is not available in this build"),
            std::string::npos);
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
  tarn::set_video_opener({});
}

// What a window says once when it has no Vulkan device for its videos.
constexpr std::string_view kNoVulkanLine =
    "tarn: video needs a Vulkan device; its pictures are not shown";

// A box of the copy's frame as a region of the window's picture.
PictureRegion region_of(const tarn::Rect& r) {
  return PictureRegion{static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(r.y),
                       static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height)};
}

// A recording with two audio tracks (the stepped tone that names its
// second, and a steady 3 kHz "Mic") reviewed from History in the real
// program, its sound at a private PulseAudio sink in the world's HOME.
class ReviewAtTheSink {
 public:
  explicit ReviewAtTheSink(bool with_device = true) {
    app.start({"--snap=e2e", "--live", "--scene", "history"}, std::nullopt,
              [&](PrivateWorld& world) { prepare(world, with_device); });
    if (app.driver) app.driver->scene("history");
  }

  // The seconds the stepped tone names and whether 3 kHz sounds, in the
  // last `window` of the recording.
  struct Heard {
    std::optional<int> second;
    bool mic = false;
    double loudness = 0.0;
  };
  Heard heard_now(std::size_t window = 9600) const {
    const std::vector<float> all = sink->recorded();
    Heard heard;
    if (all.size() < window) return heard;
    const std::span<const float> last = std::span<const float>(all).last(window);
    heard.mic = ::testing::tone_amplitude(last, ::testing::kSinkRate, 3000.0) > 0.05;
    // The stepped tone is read with the Mic's tone left out of the sum.
    heard.second = ::testing::stepped_second(last, ::testing::kSinkRate);
    heard.loudness = loudness_of(last);
    return heard;
  }

  // The in-process driver has read the recording's row, taken its
  // recorder's replies and ended its loads, and the window drew the row
  // where the driver does (the status line above the list may differ: the
  // window's recorder answers). The settings reply leaves a notice above
  // the list that moves the row down, and a reload asked while one ran
  // reads the folder again.
  bool history_shown() {
    AppState& state = app.driver->state();
    state.reload_history();
    if (!::testing::wait_until(
            [&] {
              (void)app.driver->frame(0.0);
              return !state.history.empty() && state.notice.has_value() && !state.history_rx &&
                     !state.history_reload_again;
            },
            10s))
      return false;
    app.driver->show();
    const std::optional<tarn::Rect> row = app.driver->box_of("game-0");
    if (!row) return false;
    const tarn::RgbaImage want = window_picture(*app.driver);
    const PictureRegion region{
        static_cast<std::uint32_t>(row->x), static_cast<std::uint32_t>(row->y),
        static_cast<std::uint32_t>(row->width), static_cast<std::uint32_t>(row->height)};
    const std::string differs = wait_for_picture(*app.server, app.window, want, region);
    if (!differs.empty()) ADD_FAILURE() << "the row differs: " << differs;
    return differs.empty();
  }

  bool hears(const std::function<bool(const Heard&)>& wanted) const {
    return ::testing::wait_until([&] { return wanted(heard_now()); }, 10s);
  }

  // History shown, the game opened, and the copy's track players
  // attached.
  ::testing::AssertionResult open_review() {
    if (!history_shown()) return ::testing::AssertionFailure() << "no game in History";
    if (!open_game()) return ::testing::AssertionFailure() << app.driver->tree();
    AppState& state = app.driver->state();
    if (!::testing::wait_until(
            [&] {
              (void)app.driver->frame(0.0);
              return state.review.tracks.size() == 2;
            },
            30s))
      return ::testing::AssertionFailure() << "no track players: " << state.review.audio_error;
    return ::testing::AssertionSuccess();
  }

  // The game's row pressed in the copy until it opens the review, then
  // clicked in the window where the copy's press landed. Under load the
  // copy sometimes drops a press on a row it has just drawn (cause not
  // found); the window's single click is what is tried.
  bool open_game() {
    AppDriver& driver = *app.driver;
    driver.show();
    const std::optional<tarn::Point> at = driver.centre_of("game-0");
    if (!at) return false;
    for (int tries = 0; tries < 10 && driver.state().screen != Screen::Review; ++tries) {
      if (tries > 0) (void)driver.frame(0.05);
      (void)driver.press("game-0");
    }
    app.server->move_pointer_in(app.window, static_cast<std::int32_t>(std::lround(at->x)),
                                static_cast<std::int32_t>(std::lround(at->y)));
    app.server->click(1);
    return driver.state().screen == Screen::Review;
  }

  MorvexUnderXTest app;
  std::unique_ptr<::testing::FakeRecorder> recorder;
  std::unique_ptr<::testing::PulseSink> sink;
  std::optional<testing::ScopedEnv> home;
  testing::ScopedEnv video_log{"TARN_VIDEO_LOG", "1"};
  tarn::testing::ScriptedOpener players;

 private:
  void prepare(PrivateWorld& world, bool with_device) {
    recorder = std::make_unique<::testing::FakeRecorder>(world.dir / "record-daemon-scratch");
    recorder->on("getStatus", [](const ::testing::FakeRequest& r) {
      return ::testing::FakeAnswer::data(r, {{"status", "monitoring"}, {"is_recording", false}});
    });
    recorder->on_any(
        [](const ::testing::FakeRequest& r) { return ::testing::FakeAnswer::no_data(r); });
    std::string asoundrc = ::testing::missing_device_asoundrc();
    if (with_device) {
      sink = std::make_unique<::testing::PulseSink>(world.dir / "pulse");
      asoundrc = sink->asoundrc();
    }
    home.emplace("HOME", world.dir.write("user/.asoundrc", asoundrc).parent_path().string());
    write_stepped_recording(world.dir / "home");
    // In process the players are scripted: the layout is the window's.
    players.prepare = [](tarn::testing::ScriptedPlayer& p) {
      p.audio = true;
      p.duration = 10.0;
      p.duration_known = true;
    };
  }
};

TEST(MorvexReviewSound, TheTracksPlayMuteAndSeekAtTheSink) {
  ReviewAtTheSink review;
  MorvexUnderXTest& app = review.app;
  ASSERT_NE(app.driver, nullptr);
  ASSERT_TRUE(review.open_review());
  review.sink->start_recording();
  // The program attaches its track players in its own time: until the
  // window shows the track switches as the driver does, the row above
  // them, play-pause with it, sits lower.
  ASSERT_EQ(app.shows_the_driver(), "") << app.printed();
  app.click("play-pause");
  ASSERT_TRUE(review.hears([](const auto& h) { return h.mic && h.loudness > 0.1; }))
      << "no sound at the sink\n"
      << app.printed();
  app.click("channel-1");
  ASSERT_TRUE(review.hears([](const auto& h) { return !h.mic && h.loudness > 0.1; }))
      << "the Mic stayed on\n"
      << app.printed();
  // A press on the scrubber at 40 %: the stepped tone starts again at
  // second 4 (600 Hz).
  app.driver->show();
  const std::optional<tarn::Rect> strip = app.driver->box_of("scrubber");
  ASSERT_TRUE(strip);
  app.server->move_pointer_in(app.window,
                              static_cast<std::int32_t>(std::lround(strip->x + strip->width * 0.4)),
                              static_cast<std::int32_t>(std::lround(strip->y + strip->height / 2)));
  app.server->click(1);
  ASSERT_TRUE(review.hears([](const auto& h) { return h.second == 4; }))
      << "no 600 Hz after the seek\n"
      << app.printed();
  app.click("mute");
  ASSERT_TRUE(review.hears([](const auto& h) { return h.loudness < 0.01; })) << "mute is heard";
  app.click("play-pause");
  ASSERT_TRUE(review.hears([](const auto& h) { return h.loudness < 0.01; })) << "sound after pause";
  EXPECT_EQ(app.printed().find("tarn: no sound"), std::string::npos) << app.printed();
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// The window's picture in `region` differs from `before`.
bool region_changed(MorvexUnderXTest& app, const tarn::RgbaImage& before, PictureRegion region) {
  auto now = app.server->grab(app.window);
  return now && !picture_differences(*now, before, region).empty();
}

// With the world's ALSA default naming a card that does not exist, the
// review plays on silently: one line per track says why, and the time
// beside the transport moves on.
TEST(MorvexReviewSound, WithoutASoundDeviceTheReviewPlaysOnSilently) {
  ReviewAtTheSink review(false);
  MorvexUnderXTest& app = review.app;
  ASSERT_NE(app.driver, nullptr);
  ASSERT_TRUE(review.open_review());
  ASSERT_EQ(app.shows_the_driver(), "") << app.printed();
  const std::optional<tarn::Rect> time = app.driver->box_of("time");
  ASSERT_TRUE(time);
  const PictureRegion region{
      static_cast<std::uint32_t>(time->x), static_cast<std::uint32_t>(time->y),
      static_cast<std::uint32_t>(time->width), static_cast<std::uint32_t>(time->height)};
  auto before = app.server->grab(app.window);
  ASSERT_TRUE(before);
  app.click("play-pause");
  EXPECT_TRUE(::testing::wait_until([&] { return region_changed(app, *before, region); }, 20s))
      << "the time stands still\n"
      << app.printed();
  constexpr std::string_view kLine = "tarn: no sound for the clip: no sound output device";
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        const std::string printed = app.printed();
        const std::size_t first = printed.find(kLine);
        return first != std::string::npos && printed.find(kLine, first + 1) != std::string::npos;
      },
      20s))
      << app.printed();
  std::this_thread::sleep_for(1s);
  const std::string printed = app.printed();
  std::size_t lines = 0;
  for (std::size_t at = printed.find(kLine); at != std::string::npos;
       at = printed.find(kLine, at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << printed;
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// The review's stage in a window drawn on lavapipe from its first frame
// (about two frames a second here, so the player's clock runs on through
// long steps).
struct GpuReviewAtTheSink {
  testing::ScopedEnv cpu_first{"TARN_CPU_FIRST", "0"};
  testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "llvmpipe"};
  ReviewAtTheSink review;

  // The stepped frame the window's stage shows at its centre, or none.
  std::optional<int> shown_frame() {
    MorvexUnderXTest& app = review.app;
    app.driver->show();
    const std::optional<tarn::Rect> video = app.driver->box_of("video");
    auto grabbed = app.server->grab(app.window);
    if (!video || !grabbed) return std::nullopt;
    return stepped_frame(pixel_at(*grabbed, static_cast<std::uint32_t>(video->x + video->width / 2),
                                  static_cast<std::uint32_t>(video->y + video->height / 2)));
  }

  bool shows(const std::function<bool(int)>& wanted) {
    return ::testing::wait_until(
        [&] {
          const std::optional<int> frame = shown_frame();
          return frame && wanted(*frame);
        },
        30s);
  }

  // The window shows its track switches: the row lies where the driver's
  // does, the Mic switch's edge in its accent fill.
  bool track_row_shown() {
    MorvexUnderXTest& app = review.app;
    app.driver->show();
    const std::optional<tarn::Rect> mic = app.driver->box_of("channel-1");
    if (!mic) return false;
    return ::testing::wait_until(
        [&] {
          auto grabbed = app.server->grab(app.window);
          if (!grabbed) return false;
          const auto x = static_cast<std::size_t>(mic->x + 4);
          const auto y = static_cast<std::size_t>(mic->y + mic->height / 2);
          const std::size_t at = (y * grabbed->width + x) * 4;
          return grabbed->pixels[at] > 180 && grabbed->pixels[at + 2] < 160;
        },
        30s);
  }
};

TEST(MorvexReviewPictures, TheStageShowsThePlayingFramesWithTheTracksSound) {
  GpuReviewAtTheSink gpu;
  ReviewAtTheSink& review = gpu.review;
  MorvexUnderXTest& app = review.app;
  ASSERT_NE(app.driver, nullptr);
  ASSERT_TRUE(review.history_shown()) << app.printed();
  ASSERT_TRUE(review.open_game()) << app.driver->tree();
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        (void)app.driver->frame(0.0);
        return app.driver->state().review.tracks.size() == 2;
      },
      30s));
  ASSERT_TRUE(gpu.track_row_shown()) << app.printed();
  review.sink->start_recording();
  app.click("play-pause");
  std::optional<int> first;
  std::string seen;
  ASSERT_TRUE(gpu.shows([&](int frame) {
    if (!first) first = frame;
    seen += std::to_string(frame) + " ";
    return frame >= *first + 5;
  })) << "the picture does not change: "
      << seen << "\n"
      << app.printed();
  ASSERT_TRUE(review.hears([](const auto& h) { return h.loudness > 0.1; }))
      << "no sound at the sink\n"
      << app.printed();
  EXPECT_NE(app.printed().find("first picture on the surface at"), std::string::npos);
  // Paused, a press at the middle of the scrubber shows the frame of 5 s,
  // and playing on, the sink hears second 5. The copy's clock runs first:
  // the track row it added grows to its height over time, and until it has
  // the strip below it lies higher than the window's.
  app.click("play-pause");
  for (int step = 0; step < 5; ++step)
    (void)app.driver->frame(1.0);
  app.driver->show();
  const std::optional<tarn::Rect> strip = app.driver->box_of("scrubber");
  ASSERT_TRUE(strip);
  app.server->move_pointer_in(app.window,
                              static_cast<std::int32_t>(std::lround(strip->x + strip->width * 0.5)),
                              static_cast<std::int32_t>(std::lround(strip->y + strip->height / 2)));
  app.server->click(1);
  seen.clear();
  ASSERT_TRUE(gpu.shows([&](int frame) {
    seen += std::to_string(frame) + " ";
    return std::abs(frame - 50) <= 1;
  })) << "the press did not seek: "
      << seen << "\n"
      << app.printed();
  app.click("play-pause");
  ASSERT_TRUE(review.hears([](const auto& h) { return h.second == 5; }))
      << "no 700 Hz after the seek\n"
      << app.printed();
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// The sound of a media file as mono float samples at the sink's rate.
std::vector<float> clip_sound(const std::filesystem::path& file) {
  const std::filesystem::path raw = file.parent_path() / (file.stem().string() + ".f32");
  const ::testing::CommandRun decoded = ::testing::run_command(
      "ffmpeg -nostdin -v error -y -i '" + file.string() + "' -map 0:a -ac 1 -ar " +
      std::to_string(::testing::kSinkRate) + " -f f32le '" + raw.string() + "' 2>&1");
  EXPECT_EQ(decoded.code, 0) << decoded.out;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  std::filesystem::remove(raw);
  return samples;
}

// The copy's clock runs until the rows it added have grown to their height,
// so its layout is the settled window's.
void settle(AppDriver& driver) {
  for (int step = 0; step < 5; ++step)
    (void)driver.frame(1.0);
  driver.show();
}

// The player cuts 2 to 5 s of the two-track recording with the Mic
// switched off, in a window on lavapipe: the clip holds one video and one
// audio stream of about 3 s with the stepped tone alone, and the clip
// screen the export opens plays it, its pictures rising from the frame of
// 2 s and wrapping back at its end, its sound at the sink. Over the video
// its controls show, pause it, move it 2 s either way and mute it.
TEST(MorvexClipPictures, AClipCutWithoutTheMicPlaysAndLoopsOnTheClipScreen) {
  GpuReviewAtTheSink gpu;
  ReviewAtTheSink& review = gpu.review;
  MorvexUnderXTest& app = review.app;
  ASSERT_NE(app.driver, nullptr);
  AppState& state = app.driver->state();
  ASSERT_TRUE(review.history_shown()) << app.printed();
  ASSERT_TRUE(review.open_game()) << app.driver->tree();
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        (void)app.driver->frame(0.0);
        return state.review.tracks.size() == 2;
      },
      30s))
      << state.review.audio_error;
  ASSERT_TRUE(gpu.track_row_shown()) << app.printed();
  app.click("clip");
  // The copy follows the window's panel, from the start of the recording.
  state.review.clip_range = std::pair{0.0, 10.0};
  settle(*app.driver);
  // The strip moves down under the clip row: the arrows are pressed once
  // the window shows it where the copy does.
  const std::optional<tarn::Rect> strip = app.driver->box_of("scrubber");
  ASSERT_TRUE(strip);
  const PictureRegion strip_region{
      static_cast<std::uint32_t>(strip->x), static_cast<std::uint32_t>(strip->y),
      static_cast<std::uint32_t>(strip->width), static_cast<std::uint32_t>(strip->height)};
  ASSERT_EQ(
      wait_for_picture(*app.server, app.window, window_picture(*app.driver), strip_region, 30s), "")
      << app.printed();
  // Both arrows dragged along the strip, which spans the whole recording
  // while the range is 0 to 10 s and then 2 to 10 s.
  const auto drag_arrow = [&](std::string_view key, double to_fraction) {
    const std::optional<tarn::Point> from = app.driver->centre_of(key);
    ASSERT_TRUE(from) << key << "\n" << app.driver->tree();
    const auto y = static_cast<std::int32_t>(std::lround(from->y));
    app.server->move_pointer_in(app.window, static_cast<std::int32_t>(std::lround(from->x)), y);
    app.server->press_button(1, true);
    const double to = strip->x + strip->width * to_fraction;
    for (int step = 1; step <= 8; ++step)
      app.server->move_pointer_in(
          app.window, static_cast<std::int32_t>(std::lround(from->x + (to - from->x) * step / 8)),
          y);
    app.server->press_button(1, false);
  };
  drag_arrow("clip-start-arrow", 0.2);
  state.review.clip_range = std::pair{2.0, 10.0};
  settle(*app.driver);
  drag_arrow("clip-end-arrow", 0.5);
  state.review.clip_range = std::pair{2.0, 5.0};
  settle(*app.driver);
  app.click("channel-1");
  // The export runs in the window only: the copy would cut the same file.
  const std::optional<tarn::Point> export_at = app.driver->centre_of("export-clip");
  ASSERT_TRUE(export_at);
  app.server->move_pointer_in(app.window, static_cast<std::int32_t>(std::lround(export_at->x)),
                              static_cast<std::int32_t>(std::lround(export_at->y)));
  app.server->click(1);
  const std::filesystem::path clip = app.world.dir / "home/data/recordings/clips/rec-clip.mp4";
  ASSERT_TRUE(::testing::wait_until([&] { return std::filesystem::exists(clip); }, 60s))
      << app.printed();
  // The clip screen plays with the pointer off its video, so its controls
  // rest hidden.
  app.server->move_pointer_in(app.window, 600, 790);
  const ::testing::CommandRun probed = ::testing::run_command(
      "ffprobe -v error -show_entries stream=codec_type:format=duration "
      "-of default=noprint_wrappers=1:nokey=1 '" +
      clip.string() + "'");
  ASSERT_EQ(probed.code, 0) << probed.out;
  std::istringstream lines(probed.out);
  std::vector<std::string> streams;
  double length = 0.0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "video" || line == "audio")
      streams.push_back(line);
    else if (!line.empty())
      length = std::stod(line);
  }
  EXPECT_EQ(streams, (std::vector<std::string>{"video", "audio"})) << probed.out;
  EXPECT_NEAR(length, 3.0, 0.3) << probed.out;
  const std::vector<float> sound = clip_sound(clip);
  ASSERT_GT(sound.size(), std::size_t{2} * ::testing::kSinkRate);
  // 1.3 to 1.8 s into the clip is second 3 of the recording.
  const std::span<const float> middle =
      std::span<const float>(sound).subspan(13 * ::testing::kSinkRate / 10, 9600);
  EXPECT_EQ(::testing::stepped_second(middle, ::testing::kSinkRate), 3);
  EXPECT_LT(::testing::tone_amplitude(middle, ::testing::kSinkRate, 3000.0), 0.05);

  open_clip(state, "rec-clip");
  ASSERT_TRUE(state.clip);
  settle(*app.driver);
  review.sink->start_recording();
  std::string seen;
  bool reached_end = false;
  ASSERT_TRUE(gpu.shows([&](int frame) {
    seen += std::to_string(frame) + " ";
    if (frame >= 42) reached_end = true;
    return reached_end && frame <= 28;
  })) << "the clip does not play and wrap: "
      << seen << "\n"
      << app.printed();
  ASSERT_TRUE(review.hears([](const auto& h) {
    return h.loudness > 0.1 && !h.mic && h.second >= 2 && h.second <= 4;
  })) << "the clip's tone is not at the sink\n"
      << app.printed();

  // The pointer over the video shows the controls: the play-pause glyph
  // turns white in the window. Each button is then clicked where the copy
  // lays it out; the pointer stays over the video.
  const std::optional<tarn::Rect> video = app.driver->box_of("video");
  ASSERT_TRUE(video);
  app.server->move_pointer_in(app.window, static_cast<std::int32_t>(video->x + video->width / 2),
                              static_cast<std::int32_t>(video->y + video->height / 4));
  const std::optional<tarn::Rect> button = app.driver->box_of("play-pause");
  ASSERT_TRUE(button);
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        auto shot = app.server->grab(app.window);
        return shot && white_pixels_in(*shot, *button) > 0;
      },
      20s))
      << "the controls stay hidden\n"
      << app.printed();
  const auto press = [&](std::string_view key) {
    const std::optional<tarn::Point> at = app.driver->centre_of(key);
    ASSERT_TRUE(at) << key;
    app.server->move_pointer_in(app.window, static_cast<std::int32_t>(std::lround(at->x)),
                                static_cast<std::int32_t>(std::lround(at->y)));
    app.server->click(1);
  };
  // The grey near the video's top, where the controls' shade is faint:
  // paused, it holds; each seek moves it.
  const auto top_grey = [&]() -> std::optional<int> {
    auto shot = app.server->grab(app.window);
    if (!shot) return std::nullopt;
    const auto x = static_cast<std::size_t>(video->x + video->width / 2);
    const auto y = static_cast<std::size_t>(video->y + video->height / 10);
    return shot->pixels[(y * shot->width + x) * 4];
  };
  const auto settles = [&](const std::function<bool(int)>& wanted) -> std::optional<int> {
    std::optional<int> held;
    const bool settled = ::testing::wait_until(
        [&] {
          const std::optional<int> before = top_grey();
          std::this_thread::sleep_for(1500ms);
          held = top_grey();
          return before && held && *before == *held && wanted(*held);
        },
        30s);
    return settled ? held : std::nullopt;
  };
  press("play-pause");
  ASSERT_TRUE(settles([](int) { return true; })) << "the clip does not pause\n" << app.printed();
  // Twice back from anywhere in the 3 s clip is its start; forward is 2 s
  // on, 20 frames brighter; back is the start again.
  // A seek on a loaded machine can outlast one settle's look, which would
  // then read the picture it left: each look waits for the player's own
  // line that it is paused at the seek's end.
  const auto paused_at = [&](std::string_view at, std::size_t from) {
    const std::string line = "-> Paused { at: " + std::string(at) + " }";
    return ::testing::wait_until(
        [&] { return app.printed().find(line, from) != std::string::npos; }, 30s);
  };
  std::size_t mark = app.printed().size();
  press("rewind");
  press("rewind");
  ASSERT_TRUE(paused_at("0", mark)) << app.printed();
  const std::optional<int> start = settles([](int) { return true; });
  ASSERT_TRUE(start) << app.printed();
  mark = app.printed().size();
  press("advance");
  ASSERT_TRUE(paused_at("2", mark)) << app.printed();
  EXPECT_TRUE(settles([&](int grey) { return grey > *start + 20; }))
      << "Forward 2 seconds does not move on from " << *start << "\n"
      << app.printed();
  mark = app.printed().size();
  press("rewind");
  ASSERT_TRUE(paused_at("0", mark)) << app.printed();
  EXPECT_TRUE(settles([&](int grey) { return std::abs(grey - *start) <= 2; }))
      << "Back 2 seconds does not return to " << *start << "\n"
      << app.printed();
  press("play-pause");
  ASSERT_TRUE(review.hears([](const auto& h) { return h.loudness > 0.1; }))
      << "the clip plays on silently\n"
      << app.printed();
  press("mute");
  EXPECT_TRUE(review.hears([](const auto& h) { return h.loudness < 0.01; })) << "Mute is heard\n"
                                                                             << app.printed();
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// Without any Vulkan device a review with tracks still plays: the line
// says once why the stage shows no picture, the tracks reach the sink and
// the time moves on.
TEST(MorvexReviewWindow, WithoutVulkanTheReviewsTracksReachTheSink) {
  testing::ScopedEnv no_vulkan{"VK_ICD_FILENAMES", "/nonexistent/vulkan_icd.json"};
  ReviewAtTheSink review;
  MorvexUnderXTest& app = review.app;
  ASSERT_NE(app.driver, nullptr);
  ASSERT_TRUE(review.open_review());
  ASSERT_TRUE(::testing::wait_until(
      [&] { return app.printed().find(kNoVulkanLine) != std::string::npos; }, 20s))
      << app.printed();
  // The window attaches its track players in its own time; play-pause
  // lies where the copy has it once the window shows the track switches.
  app.driver->show();
  const std::optional<tarn::Rect> time = app.driver->box_of("time");
  ASSERT_TRUE(time);
  const PictureRegion region = region_of(*time);
  ASSERT_EQ(wait_for_picture(*app.server, app.window, window_picture(*app.driver), region, 30s), "")
      << app.printed();
  review.sink->start_recording();
  const auto before = app.server->grab(app.window);
  ASSERT_TRUE(before);
  app.click("play-pause");
  EXPECT_TRUE(review.hears([](const auto& h) { return h.mic && h.loudness > 0.1; }))
      << "no sound at the sink\n"
      << app.printed();
  EXPECT_TRUE(::testing::wait_until([&] { return region_changed(app, *before, region); }, 20s))
      << "the time stands still\n"
      << app.printed();
  const std::string printed = app.printed();
  EXPECT_EQ(printed.find(kNoVulkanLine), printed.rfind(kNoVulkanLine)) << printed;
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// Without any Vulkan device the CPU window paints the review's frames
// without the picture: one line says why, and the window goes on
// answering (Mute turns into Unmute).
TEST(MorvexReviewWindow, WithoutVulkanTheReviewPaintsWithoutItsPicture) {
  MorvexUnderXTest app;
  testing::ScopedEnv no_vulkan{"VK_ICD_FILENAMES", "/nonexistent/vulkan_icd.json"};
  std::optional<testing::ScopedEnv> video;
  app.start({"--snap=demo", "--scene", "review"}, std::nullopt, [&](PrivateWorld& world) {
    const std::string clip = (world.dir / "sample.mp4").string();
    const std::string command =
        "ffmpeg -nostdin -v error -f lavfi -i testsrc=s=64x36:r=10:d=4 -c:v libx264 "
        "-preset ultrafast -pix_fmt yuv420p '" +
        clip + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    video.emplace("MV_DEMO_VIDEO", clip);
  });
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("review");
  ASSERT_TRUE(::testing::wait_until(
      [&] { return app.printed().find(kNoVulkanLine) != std::string::npos; }, 20s))
      << app.printed();
  app.driver->show();
  const std::optional<tarn::Rect> mute = app.driver->box_of("mute");
  ASSERT_TRUE(mute);
  const PictureRegion region = region_of(*mute);
  auto before = app.server->grab(app.window);
  ASSERT_TRUE(before);
  app.click("mute");
  EXPECT_TRUE(::testing::wait_until([&] { return region_changed(app, *before, region); }, 20s))
      << "the window stopped painting\n"
      << app.printed();
  const std::string printed = app.printed();
  EXPECT_EQ(printed.find(kNoVulkanLine), printed.rfind(kNoVulkanLine)) << printed;
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// The window draws its own caption: the pointer on the close button turns
// it red, as in process, and a click on it ends a tooling run as the
// window manager's close does.
TEST(MorvexCaption, TheCloseButtonShowsItsHoverAndEndsTheProgram) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  const auto half = static_cast<std::int32_t>(tarn::caption_button_width(1.0f) / 2);
  app.server->move_pointer_in(app.window, 1200 - half,
                              static_cast<std::int32_t>(kWindowCaption / 2));
  EXPECT_EQ(wait_for_picture(*app.server, app.window,
                             window_picture(*app.driver, 1.0f, {"tarn-caption-close"})),
            "");
  app.server->click(1);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// A secondary click on the caption strip opens the window's own menu
// there (no window manager offers one); Escape takes it down again.
TEST(MorvexCaption, ASecondaryClickOnTheCaptionOpensTheWindowMenu) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  const tarn::RgbaImage idle = window_picture(*app.driver);
  ASSERT_EQ(wait_for_picture(*app.server, app.window, idle), "");
  app.server->move_pointer_in(app.window, 400, static_cast<std::int32_t>(kWindowCaption / 2));
  app.server->click(3);
  const PictureRegion below{400, static_cast<std::uint32_t>(kWindowCaption / 2), 160, 200};
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        auto grabbed = app.server->grab(app.window);
        return grabbed && !picture_differences(*grabbed, idle, below).empty();
      },
      10s))
      << "no menu below the click";
  app.server->tap_key("Escape");
  EXPECT_EQ(wait_for_picture(*app.server, app.window, idle), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// A root resource of 144 dots per inch draws the window at 1.5: its
// 1200 × 800 points take 1800 × 1200 pixels, as the same scene draws at
// that scale in process.
TEST(MorvexScaledWindow, XftDpiOf144DrawsAtOneAndAHalf) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"}, "Xft.dpi:\t144\n");
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  const tarn::RgbaImage want = window_picture(*app.driver, 1.5f);
  ASSERT_EQ(want.width, 1800u);
  ASSERT_EQ(want.height, 1200u);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, want), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

// A new `Xft.dpi` while the program runs rescales the open window: it keeps
// its points and takes the new scale's pixels.
TEST(MorvexScaledWindow, ANewXftDpiRescalesTheOpenWindow) {
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"}, "Xft.dpi:\t96\n");
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  app.server->set_resources("Xft.dpi:\t144\n");
  const tarn::RgbaImage want = window_picture(*app.driver, 1.5f);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, want), "") << app.printed();
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

namespace clipboard_journey {

// A shell command with the test's display, within a limit of its own.
std::string peer(const ::testing::Xvfb& server, const std::string& command) {
  return ::testing::run_command("DISPLAY=" + server.display() + " timeout 10 " + command).out;
}

// Clicks into the file name field once the window shows the loaded form.
void click_naming_field(LiveSettings& live) {
  live.app.click("Recording");
  live.app.driver->state().settings_form.load(Settings::defaults());
  const std::optional<tarn::Rect> field = live.drawn("naming/naming/input");
  ASSERT_TRUE(field);
  const PictureRegion region{
      static_cast<std::uint32_t>(field->x), static_cast<std::uint32_t>(field->y),
      static_cast<std::uint32_t>(field->width), static_cast<std::uint32_t>(field->height)};
  ASSERT_EQ(wait_for_picture(*live.app.server, live.app.window, window_picture(*live.app.driver),
                             region, 20s),
            "");
  live.app.server->move_pointer_in(
      live.app.window, static_cast<std::int32_t>(std::lround(field->x + field->width / 2)),
      static_cast<std::int32_t>(std::lround(field->y + field->height / 2)));
  live.app.server->click(1);
}

// Waits until the header says "Unsaved changes" as the copy draws it: the
// paste, the form's only edit, has reached the field, and a player who
// sees it moves on. Pressed sooner, Save would take the focus from the
// field and the paste would find another field focused.
::testing::AssertionResult paste_arrived(LiveSettings& live) {
  const std::optional<tarn::Rect> header = live.drawn("header/save-actions");
  if (!header) return ::testing::AssertionFailure() << "no save actions";
  live.app.driver->state().settings_form.dirty = true;
  const PictureRegion region{
      static_cast<std::uint32_t>(header->x), static_cast<std::uint32_t>(header->y),
      static_cast<std::uint32_t>(header->width), static_cast<std::uint32_t>(header->height)};
  const std::string differ = wait_for_picture(*live.app.server, live.app.window,
                                              window_picture(*live.app.driver), region, 20s);
  if (!differ.empty()) return ::testing::AssertionFailure() << "the header differs: " << differ;
  return ::testing::AssertionSuccess();
}

void chord(::testing::Xvfb& server, const char* modifier, const char* key) {
  server.key(modifier, true);
  server.tap_key(key);
  server.key(modifier, false);
}

}  // namespace clipboard_journey

// Shift+Left selects the end of the naming pattern and Ctrl+C puts it on
// the clipboard, where xclip and xsel read it; text another program owns
// pastes with Ctrl+V, and Save sends the pasted pattern.
TEST(MorvexSettingsWindow, CopyAndPasteTheNamingPatternThroughTheClipboard) {
  using namespace clipboard_journey;
  LiveSettings live;
  ASSERT_NE(live.app.driver, nullptr);
  ASSERT_TRUE(live.asked_for_settings());
  ASSERT_NO_FATAL_FAILURE(click_naming_field(live));
  ::testing::Xvfb& server = *live.app.server;
  server.tap_key("End");
  for (int i = 0; i < 10; ++i)
    chord(server, "Shift_L", "Left");
  chord(server, "Control_L", "c");
  std::string copied;
  ASSERT_TRUE(::testing::wait_until(
      [&] {
        copied = peer(server, "xclip -o -selection clipboard");
        return !copied.empty();
      },
      10s))
      << live.app.printed();
  EXPECT_EQ(copied, "{champion}");
  EXPECT_EQ(peer(server, "xsel -ob"), "{champion}");

  const ::testing::TempFolder folder;
  const std::filesystem::path pasted = folder.path() / "pasted.txt";
  std::ofstream(pasted) << "_pasted";
  pid_t owner = -1;
  {
    const testing::ScopedEnv display{"DISPLAY", server.display()};
    std::string args[] = {"xclip", "-quiet", "-i", "-selection", "clipboard", pasted.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    ASSERT_EQ(posix_spawnp(&owner, "xclip", nullptr, nullptr, argv, environ), 0);
  }
  // xclip serves the selection until it is stopped, by its process id.
  struct StopOwner {
    pid_t pid;
    ~StopOwner() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } const stop_owner{owner};
  ASSERT_TRUE(::testing::wait_until(
      [&] { return peer(server, "xclip -o -selection clipboard") == "_pasted"; }, 10s));
  server.tap_key("End");
  chord(server, "Control_L", "v");
  Settings want = Settings::defaults();
  want.output.naming_pattern += "_pasted";
  ASSERT_TRUE(paste_arrived(live)) << live.app.printed();
  // The paste arrives from the clipboard thread: Save is pressed until the
  // recorder hears the pasted pattern, within a bound.
  bool heard = false;
  const auto until = std::chrono::steady_clock::now() + 45s;
  while (!heard && std::chrono::steady_clock::now() < until) {
    live.save();
    for (const ::testing::FakeRequest& r : live.saves())
      heard = heard || r.message.at("payload") == want.to_value().value();
  }
  EXPECT_TRUE(heard) << live.commands() << live.app.printed();
  server.send_close(live.app.window);
  EXPECT_EQ(live.app.morvex->wait_exit(20s), 0);
}

// HTML alone on the clipboard, as a browser's copy of a fragment would put
// it there, pastes into the naming pattern as its text: the script is gone
// and the markup with it.
TEST(MorvexSettingsWindow, PastedHtmlArrivesInTheNamingPatternAsItsText) {
  using namespace clipboard_journey;
  LiveSettings live;
  ASSERT_NE(live.app.driver, nullptr);
  ASSERT_TRUE(live.asked_for_settings());
  ASSERT_NO_FATAL_FAILURE(click_naming_field(live));
  ::testing::Xvfb& server = *live.app.server;

  const ::testing::TempFolder folder;
  const std::filesystem::path html = folder.path() / "pasted.html";
  std::ofstream(html) << "<b>Ranked</b> <script>x()</script>game";
  pid_t owner = -1;
  {
    const testing::ScopedEnv display{"DISPLAY", server.display()};
    std::string args[] = {"xclip",     "-quiet", "-i",        "-selection",
                          "clipboard", "-t",     "text/html", html.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    ASSERT_EQ(posix_spawnp(&owner, "xclip", nullptr, nullptr, argv, environ), 0);
  }
  struct StopOwner {
    pid_t pid;
    ~StopOwner() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } const stop_owner{owner};
  ASSERT_TRUE(::testing::wait_until(
      [&] { return peer(server, "xclip -o -selection clipboard -t text/html").starts_with("<b>"); },
      10s));
  chord(server, "Control_L", "a");
  chord(server, "Control_L", "v");
  Settings want = Settings::defaults();
  want.output.naming_pattern = "Ranked game";
  ASSERT_TRUE(paste_arrived(live)) << live.app.printed();
  bool heard = false;
  // A paste that never arrives fails here, well inside the test's time
  // limit, so the test's folders are still taken away.
  const auto until = std::chrono::steady_clock::now() + 45s;
  while (!heard && std::chrono::steady_clock::now() < until) {
    live.save();
    for (const ::testing::FakeRequest& r : live.saves())
      heard = heard || r.message.at("payload") == want.to_value().value();
  }
  EXPECT_TRUE(heard) << live.commands() << live.app.printed();
  server.send_close(live.app.window);
  EXPECT_EQ(live.app.morvex->wait_exit(20s), 0);
}

}  // namespace
}  // namespace morvex::app_testing
