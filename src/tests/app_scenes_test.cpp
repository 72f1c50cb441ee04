#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "morvex_paths.h"
#include "src/tests/app_driver.h"
#include "tarn-media/media_player.h"
#include "tarn-media/testing/scripted_player.h"
#include "tarn/render/layers.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/gpu_picture.h"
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
                                                  "clip-paused",
                                                  "clip-failed",
                                                  "clip-none",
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

struct ScenePicture {
  std::string_view scene;
  tarn::testing::SceneTheme theme;
  std::string_view name;
  bool portraits = false;
  // The review's scrubber learns its width from its first layout and
  // springs to it: its pictures are taken once the spring has run.
  double clock = 0.0;
  // Players open as scripted ones that play, not as failed ones.
  bool players = false;
};

// The screens with committed pictures: the history also in the light look,
// and in the dark one with its portraits from the cache.
std::vector<ScenePicture> referenced_scene_pictures() {
  using enum tarn::testing::SceneTheme;
  return {ScenePicture{"history", Dark, "history", true},
          ScenePicture{"history", Light, "history-light"},
          ScenePicture{"delete", Dark, "delete"},
          ScenePicture{"clips", Dark, "clips"},
          ScenePicture{"settings", Dark, "settings"},
          ScenePicture{"recording", Dark, "recording"},
          ScenePicture{"recording-quality", Dark, "recording-quality"},
          ScenePicture{"audio", Dark, "audio"},
          ScenePicture{"daemon", Dark, "daemon"},
          ScenePicture{"add-app", Dark, "add-app"},
          ScenePicture{"recording-live-delete", Dark, "recording-live-delete"},
          ScenePicture{"recording-live", Dark, "recording-live"},
          ScenePicture{"recording-idle", Dark, "recording-idle"},
          ScenePicture{"review", Dark, "review", false, 1.0},
          ScenePicture{"details", Dark, "details", false, 1.0},
          ScenePicture{"review-full", Dark, "review-full", false, 1.0},
          ScenePicture{"clip", Dark, "clip", false, 0.0, true},
          ScenePicture{"clip-paused", Dark, "clip-paused", false, 1.0, true},
          ScenePicture{"clip-failed", Dark, "clip-failed"},
          ScenePicture{"clip-none", Dark, "clip-none"}};
}

// The scene's app on a fresh demo state, set up as its picture wants.
void open_scene(AppDriver& app, const ScenePicture& p) {
  app.scene(p.scene);
  pin_moving_texts(app.state());
  app.state().theme = static_cast<std::uint8_t>(p.theme);
  if (p.portraits) app.state().portraits = start_portraits([] {});
}

tarn::testing::SceneSize scene_size(const ScenePicture& p) {
  tarn::testing::SceneSize size{1200, 800, 1.0f, p.theme};
  size.clock = p.clock;
  return size;
}

// Screens drawn through the whole pipeline at the main window's size,
// against their committed pictures.
TEST(AppScenes, ReferencedScenesMatchTheirPictures) {
  PrivateWorld world;  // one for every scene, as above
  UtcZone utc;
  seed_portraits();
  for (const ScenePicture& p : referenced_scene_pictures()) {
    std::optional<tarn::testing::ScriptedOpener> players;
    if (p.players) players.emplace();
    AppDriver app{{"--snap=demo"}};
    open_scene(app, p);
    tarn::RgbaImage image = tarn::testing::render_scene(app.hooks(), scene_size(p));
    tarn::testing::expect_matches_reference(image, p.name);
  }
}

// Pixels the GPU renderer cannot draw yet: the regions of blurred layers
// (which draw unblurred) and what backdrop records blur.
std::vector<bool> left_out_pixels(std::span<const tarn::Instance> records, std::uint32_t width,
                                  std::uint32_t height) {
  std::vector<bool> out(std::size_t{width} * height, false);
  auto mark = [&](tarn::Vec4 edges) {
    const auto x0 = static_cast<std::int64_t>(std::max(0.0f, std::floor(edges.x) - 2));
    const auto y0 = static_cast<std::int64_t>(std::max(0.0f, std::floor(edges.y) - 2));
    const auto x1 = static_cast<std::int64_t>(std::min<float>(width, std::ceil(edges.z) + 2));
    const auto y1 = static_cast<std::int64_t>(std::min<float>(height, std::ceil(edges.w) + 2));
    for (std::int64_t y = y0; y < y1; ++y)
      for (std::int64_t x = x0; x < x1; ++x)
        out[std::size_t(y) * width + std::size_t(x)] = true;
  };
  std::vector<tarn::render::LayerScope> scopes;
  tarn::render::scan_layer_scopes(records, width, height, scopes);
  for (const tarn::render::LayerScope& scope : scopes) {
    if (scope.presence != tarn::render::LayerPresence::Hidden && scope.sigma > 0.0f)
      mark(scope.bounds);
  }
  for (const tarn::Instance& r : records) {
    if (tarn::kind_of(r) == tarn::InstanceKind::BackdropBlur)
      mark({r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w});
  }
  return out;
}

// The same frames drawn by the GPU renderer the window will use, on
// lavapipe, against the CPU's picture of each frame.
TEST(AppScenes, ReferencedScenesDrawTheSameOnTheGpu) {
  PrivateWorld world;
  UtcZone utc;
  seed_portraits();
  for (const ScenePicture& p : referenced_scene_pictures()) {
    std::optional<tarn::testing::ScriptedOpener> players;
    if (p.players) players.emplace();
    AppDriver app{{"--snap=demo"}};
    open_scene(app, p);
    tarn::testing::SceneRun run(app.hooks(), scene_size(p));
    const tarn::RgbaImage cpu = run.picture();
    tarn::RgbaImage gpu = run.gpu_picture();
    ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size()) << p.name;
    const std::vector<tarn::Instance>& records = run.runtime().paint.display_list.instances;
    const std::vector<bool> left_out = left_out_pixels(records, cpu.width, cpu.height);
    std::uint64_t masked = 0;
    for (std::size_t i = 0; i < left_out.size(); ++i) {
      if (!left_out[i]) continue;
      ++masked;
      std::copy_n(cpu.pixels.begin() + i * 4, 4, gpu.pixels.begin() + i * 4);
    }
    const ::testing::PictureComparison comparison =
        ::testing::compare_gpu_picture(gpu.pixels, cpu.pixels, cpu.width, cpu.height, records);
    std::cout << p.name << ": " << masked << " pixels left to blurs\n" << comparison.report();
    EXPECT_EQ(comparison.over_bound, 0u) << p.name << "\n" << comparison.report();
  }
}

// The video scenes with real pictures, drawn by the GPU renderer the
// window uses: the paused clip shows the demo clip's first picture, and
// the review, seeked to 2.0 s of a recording whose frame n is one flat
// grey of luma 16 + 2n, shows frame 20 at the stage's centre, as a plain
// target takes it: (luma - 16) / 219 of full scale.
TEST(AppScenes, VideoScenesDrawTheirPicturesOnTheGpu) {
  PrivateWorld world;
  UtcZone utc;
  const fs::path recording = world.dir / "stepped.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i "
                         "\"color=c=black:s=64x36:r=10:d=4,format=yuv420p,"
                         "geq=lum='16+2*N':cb=128:cr=128\" -c:v libx264 -preset ultrafast -qp 0 '" +
                         recording.string() + "'")
                            .c_str()),
            0);
  const testing::ScopedEnv video{"MV_DEMO_VIDEO", recording.string()};
  // The program's own players, which decode with FFmpeg, for this test.
  struct MediaPlayers {
    MediaPlayers() { tarn::install_media_player(); }
    ~MediaPlayers() { tarn::set_video_opener({}); }
  } media_players;
  struct Case {
    ScenePicture picture;
    std::optional<double> seek;
    std::optional<int> centre;
  };
  const Case cases[] = {
      {ScenePicture{"clip-paused", tarn::testing::SceneTheme::Dark, "clip-paused-gpu", false, 1.0},
       std::nullopt, std::nullopt},
      {ScenePicture{"review", tarn::testing::SceneTheme::Dark, "review-gpu", false, 1.0}, 2.0,
       static_cast<int>(std::lround(40.0 / 219.0 * 255.0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.name);
    AppDriver app{{"--snap=demo"}};
    open_scene(app, c.picture);
    const std::shared_ptr<tarn::VideoPlayer> player =
        c.picture.scene == "review" ? app.state().review.player : app.state().clip->player;
    ASSERT_TRUE(player);
    if (c.seek) {
      // The seek's picture, not the first one, is on the surface before
      // the frame is drawn.
      player->command(tarn::PlayerCommand::seek(*c.seek));
      const auto shows_luma = [&](std::uint8_t luma) {
        const std::shared_ptr<tarn::NativeSurface> surface = player->surface();
        const std::shared_ptr<const tarn::SurfaceFrame> frame =
            surface ? surface->current_frame() : nullptr;
        return frame && !frame->picture.plane0.empty() && frame->picture.plane0[0] == luma;
      };
      for (int i = 0; i < 400 && !shows_luma(56); ++i) {
        (void)app.frame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      ASSERT_TRUE(shows_luma(56)) << "the seek's picture never came";
    }
    tarn::testing::SceneRun run(app.hooks(), scene_size(c.picture));
    (void)run.settle();
    const tarn::RgbaImage gpu = run.gpu_picture();
    ASSERT_FALSE(gpu.pixels.empty());
    const std::optional<tarn::Rect> box = box_in(run.runtime(), "video");
    ASSERT_TRUE(box);
    const std::size_t at = (static_cast<std::size_t>(box->y + box->height / 2) * gpu.width +
                            static_cast<std::size_t>(box->x + box->width / 2)) *
                           4;
    if (c.centre) {
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(int{gpu.pixels[at + k]}, *c.centre, 2) << "channel " << k;
    } else {
      EXPECT_GT(int{gpu.pixels[at]} + gpu.pixels[at + 1] + gpu.pixels[at + 2], 60)
          << "the stage is black";
    }
    tarn::testing::expect_matches_reference(gpu, c.picture.name);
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
      {"clip-paused",
       [](AppState& s) {
         ASSERT_TRUE(s.clip && s.clip->player);
         EXPECT_FALSE(s.clip->player->is_playing());
       }},
      {"clip-failed",
       [](AppState& s) {
         ASSERT_TRUE(s.clip && s.clip->player);
         EXPECT_TRUE(s.clip->player->status());
       }},
      {"clip-none",
       [](AppState& s) {
         EXPECT_EQ(s.screen, Screen::Clip);
         EXPECT_FALSE(s.clip);
       }},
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
