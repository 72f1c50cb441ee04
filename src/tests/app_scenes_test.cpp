#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "morvex_paths.h"
#include "src/tests/app_driver.h"
#include "tarn/testing/render_scene.h"
#include "testing/scoped_env.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

fs::path scene_file(std::string_view name) {
  return fs::path(MORVEX_SOURCE_DIR) / "src/tests/scenes" / (std::string(name) + ".txt");
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// MORVEX_UPDATE_REFERENCES=1 rewrites the committed dumps, never under CI.
// The demo's recordings folder lies in the test's temporary home; the
// settings screen shows it, so the dumps and pictures pin one.
bool rewriting() {
  const char* update = std::getenv("MORVEX_UPDATE_REFERENCES");
  return update != nullptr && std::string_view(update) == "1" && std::getenv("CI") == nullptr;
}

// The demo dates its games and its recording from the clock, and its
// recordings folder lies in the test's private home; the texts that show
// them ("Today at 18:05") would change by the minute and by the run, so the
// scenes are compared with both pinned, the dates in UTC.
void pin_moving_texts(AppState& state) {
  if (state.settings) state.settings->output.path = "/home/demo/Videos/Morvex";
  state.settings_form.settings.output.path = "/home/player/Videos/Morvex";
  constexpr UtcDateTime kPinned{1773489900, 0};  // 2026-03-14 12:05 UTC
  if (state.live_recording.started_at) state.live_recording.started_at = kPinned;
  if (state.live_recording.timeline) state.live_recording.timeline->start_time = kPinned;
  if (state.review.timeline) state.review.timeline->start_time = kPinned;
  if (!state.clip) return;
  if (state.clip->original_game) state.clip->original_game->start_time = kPinned;
  // The clip screen's detail line gives the open clip's date in full.
  for (ClipEntry& clip : state.clips)
    if (clip.name == state.clip->name && clip.modified)
      clip.modified = std::chrono::file_clock::from_sys(
          std::chrono::sys_seconds(std::chrono::seconds(kPinned.secs)));
}

struct UtcZone {
  std::optional<testing::ScopedEnv> tz{std::in_place, "TZ", "UTC"};
  UtcZone() { tzset(); }
  ~UtcZone() {
    tz.reset();
    tzset();
  }
};

TEST(AppScenes, NamesInTableOrder) {
  std::vector<std::string_view> names;
  for (const auto& scene : app_scenes())
    names.push_back(scene.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"history",
                                                  "recording-live",
                                                  "recording-live-delete",
                                                  "recording-idle",
                                                  "settings",
                                                  "recording",
                                                  "recording-quality",
                                                  "audio",
                                                  "add-app",
                                                  "delete",
                                                  "daemon",
                                                  "review",
                                                  "details",
                                                  "review-full",
                                                  "clips-empty",
                                                  "clips",
                                                  "clip",
                                                  "clips-many",
                                                  "clips-delete",
                                                  "many"}));
}

// Each scene on a fresh demo state, against its committed tree. One world
// serves every scene: the environment is set before any scene's detached
// workers start, because changing it while one spawns a process races with
// the spawn's read of the environment.
TEST(AppScenes, EverySceneMatchesItsTree) {
  PrivateWorld world;
  UtcZone utc;
  for (const auto& scene : app_scenes()) {
    AppDriver app{{"--snap=demo"}};
    app.scene(scene.name);
    pin_moving_texts(app.state());
    std::string tree = app.tree();
    fs::path file = scene_file(scene.name);
    if (rewriting()) {
      std::ofstream(file, std::ios::binary) << tree;
      continue;
    }
    EXPECT_EQ(tree, read_text(file)) << scene.name << ": " << file;
  }
}

// A portrait cache that holds Kai'Sa's picture, and no picture of Jinx: the
// demo history's two champions.
void seed_portraits() {
  const fs::path folder = portraits_dir();
  fs::create_directories(folder);
  std::ofstream(folder / "catalog.json")
      << R"({"version":"14.2.1","ids":{"Kai'Sa":"Kaisa","Jinx":"Jinx"}})";
  fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "src/tests/images/portrait.png",
                folder / "Kaisa.png");
}

// Screens drawn through the whole pipeline at the main window's size,
// against their committed pictures; the history also in the light look,
// and in the dark one with its portraits from the cache.
TEST(AppScenes, ReferencedScenesMatchTheirPictures) {
  PrivateWorld world;  // one for every scene, as above
  UtcZone utc;
  seed_portraits();
  struct Picture {
    std::string_view scene;
    tarn::testing::SceneTheme theme;
    std::string_view name;
    bool portraits = false;
    // The review's scrubber learns its width from its first layout and
    // springs to it: its pictures are taken once the spring has run.
    double clock = 0.0;
  };
  using enum tarn::testing::SceneTheme;
  for (Picture p :
       {Picture{"history", Dark, "history", true}, Picture{"history", Light, "history-light"},
        Picture{"delete", Dark, "delete"}, Picture{"clips", Dark, "clips"},
        Picture{"settings", Dark, "settings"}, Picture{"recording", Dark, "recording"},
        Picture{"recording-quality", Dark, "recording-quality"}, Picture{"audio", Dark, "audio"},
        Picture{"daemon", Dark, "daemon"}, Picture{"add-app", Dark, "add-app"},
        Picture{"recording-live-delete", Dark, "recording-live-delete"},
        Picture{"recording-live", Dark, "recording-live"},
        Picture{"recording-idle", Dark, "recording-idle"},
        Picture{"review", Dark, "review", false, 1.0},
        Picture{"details", Dark, "details", false, 1.0},
        Picture{"review-full", Dark, "review-full", false, 1.0}, Picture{"clip", Dark, "clip"}}) {
    AppDriver app{{"--snap=demo"}};
    app.scene(p.scene);
    pin_moving_texts(app.state());
    app.state().theme = static_cast<std::uint8_t>(p.theme);
    if (p.portraits) app.state().portraits = start_portraits([] {});
    tarn::testing::SceneSize size{1200, 800, 1.0f, p.theme};
    size.clock = p.clock;
    tarn::RgbaImage image = tarn::testing::render_scene(app.hooks(), size);
    tarn::testing::expect_matches_reference(image, p.name);
  }
}

struct SceneCase {
  std::string_view scene;
  std::function<void(AppState&)> expect;
};

TEST(AppScenes, WhatEachSceneSets) {
  const SceneCase cases[] = {
      {"recording-live",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::Recording);
         EXPECT_EQ(s.status, (Status{"recording", true, 7000000, true}));
         EXPECT_TRUE(s.live_recording.live);
         EXPECT_FALSE(s.live_recording.stop_dialog_open);
       }},
      {"recording-live-delete",
       [](AppState& s) { EXPECT_TRUE(s.live_recording.stop_dialog_open); }},
      {"recording-idle",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::Recording);
         EXPECT_FALSE(s.status.is_recording);
       }},
      {"settings", [](AppState& s) { EXPECT_EQ(s.settings_tab, SettingsTab::Quick); }},
      {"daemon", [](AppState& s) { EXPECT_EQ(s.settings_tab, SettingsTab::Advanced); }},
      {"add-app",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::Settings);
         EXPECT_EQ(s.settings_tab, SettingsTab::Audio);
         EXPECT_TRUE(s.settings_form.add_dialog_open);
         EXPECT_EQ(s.settings_form.add_app_name->text, "Discord");
         EXPECT_EQ(s.settings_form.add_app_process->text, "Discord.exe");
       }},
      {"delete",
       [](AppState& s) { EXPECT_EQ(s.pending_history_delete, s.history.front().recording_id); }},
      {"details",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::Review);
         EXPECT_TRUE(s.review.details_open);
       }},
      {"clips-empty",
       [](AppState& s) {
         EXPECT_TRUE(s.clips.empty());
         EXPECT_TRUE(s.clips_loaded);
       }},
      {"clip", [](AppState& s) { EXPECT_EQ(s.screen, Screen::Clip); }},
      {"clips-many", [](AppState& s) { EXPECT_EQ(s.clips.size(), 36u); }},
      {"clips-delete", [](AppState& s) { EXPECT_EQ(s.pending_clip_delete, s.clips.front().name); }},
      {"many",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::History);
         EXPECT_EQ(s.history.size(), 60u);
       }},
  };
  PrivateWorld world;  // one for every case, as above
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.scene);
    AppDriver app{{"--snap=demo"}};
    app.scene(c.scene);
    c.expect(app.state());
  }
}

// On empty lists the dialogs have nothing to confirm, and "clip" stays on
// the Clips screen after rereading the (empty) clips folder.
TEST(AppScenes, EmptyListsOpenNoDialog) {
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};
  app.state().history.clear();
  app.state().clips.clear();
  for (std::string_view name : {"delete", "clips-delete", "clip"})
    app.scene(name);
  EXPECT_FALSE(app.state().pending_history_delete);
  EXPECT_FALSE(app.state().pending_clip_delete);
  EXPECT_EQ(app.state().screen, Screen::Clips);
  EXPECT_EQ(find_key(app.view(), "delete-scrim"), nullptr);
}

}  // namespace
}  // namespace morvex::app_testing
