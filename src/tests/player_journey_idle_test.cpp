// A player's journeys that end with the hands off the mouse, and with the
// window's frame dragged: once the last input has been answered and the
// last motion has ended, the program draws nothing until something asks it
// to, and a new size is drawn in the frame that follows it, with no catch-up
// motion. The window host's frame log names every frame it lays out and
// what asked for it.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// The frame log's lines so far.
std::vector<std::string> idle_frame_lines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string idle_frames_text(const std::vector<std::string>& lines, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i)
    text += lines[i] + "\n";
  return text;
}

// Waits until half a second passes with no new frame, within a bound; the
// frame count then.
std::size_t idle_settle(const std::filesystem::path& log) {
  std::size_t count = idle_frame_lines(log).size();
  int quiet_polls = 0;
  for (int poll = 0; poll < 150 && quiet_polls < 5; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t now = idle_frame_lines(log).size();
    quiet_polls = now == count ? quiet_polls + 1 : 0;
    count = now;
  }
  return count;
}

// One step of a journey: a click on an element, or a key tapped, and the
// screen the in-process copy moves to after it (for where the next click
// lands).
struct IdleStep {
  const char* click;
  const char* keysym;
  const char* then_scene;
};

struct IdleRun {
  const char* name;
  const char* scene;
  std::vector<IdleStep> steps;
  // Where the pointer rests at the end, when not where the last click was.
  const char* rest_on;
};

class PlayerJourneyIdle : public ::testing::TestWithParam<IdleRun> {};

// The player clicks about, then leaves the mouse alone: in the next second
// the window lays out no frame, and every frame it laid out had a reason.
TEST_P(PlayerJourneyIdle, TheWindowDrawsNothingOnceTheHandsAreOff) {
  const IdleRun& run = GetParam();
  testing::TempFolder logs;
  const std::filesystem::path log = logs.path() / "frames.log";
  const ::testing::ScopedEnv frame_log("TARN_FRAME_LOG", log.string());
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.args = {"--snap=demo", "--scene", run.scene};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene(run.scene);
  for (const IdleStep& step : run.steps) {
    SCOPED_TRACE(step.click ? step.click : step.keysym);
    if (step.click != nullptr) {
      ASSERT_TRUE(journey.click(step.click));
    }
    if (step.keysym != nullptr) journey.x().tap_key(step.keysym);
    if (step.then_scene != nullptr) journey.driver->scene(step.then_scene);
    (void)idle_settle(log);
  }
  if (run.rest_on != nullptr) {
    const std::optional<tarn::Rect> rest = journey.box(run.rest_on);
    ASSERT_TRUE(rest) << run.rest_on;
    journey.point_at(*rest);
  }
  const std::size_t settled = idle_settle(log);
  ASSERT_GT(settled, 0u) << "the frame log is written";
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const std::vector<std::string> lines = idle_frame_lines(log);
  EXPECT_EQ(lines.size(), settled) << "frames while idle:\n" << idle_frames_text(lines, settled);
  for (const std::string& line : lines)
    EXPECT_FALSE(line.ends_with(" none")) << "a frame nothing asked for:\n"
                                          << idle_frames_text(lines, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlayerJourneyIdle,
    ::testing::Values(
        IdleRun{"ClicksOnTheTopBarWithThePointerLeftOnAButton",
                "history",
                {{"open-clips", nullptr, "clips"}, {"refresh", nullptr, nullptr}},
                nullptr},
        IdleRun{"TheDeleteDialogOpenedAndClosed",
                "delete",
                {{"delete-question", "Escape", "history"}},
                "refresh"},
        IdleRun{"TheSettingsScreen", "history", {{"open-settings", nullptr, "settings"}}, nullptr},
        IdleRun{"TheReviewScreenFromTheStart", "review", {}, nullptr}),
    [](const ::testing::TestParamInfo<IdleRun>& info) { return info.param.name; });

// The player drags the window's frame larger and smaller (the window
// manager resizes it): each new size is drawn whole, as the same state draws
// at that size in process, in the frames that follow the window manager's
// answer, and none of them is a layout motion catching up.
TEST(PlayerJourneyResize, EachNewSizeIsDrawnAtOnceWithNoCatchUp) {
  testing::TempFolder logs;
  const std::filesystem::path log = logs.path() / "frames.log";
  const ::testing::ScopedEnv frame_log("TARN_FRAME_LOG", log.string());
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.args = {"--snap=demo", "--scene", "history"};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  (void)idle_settle(log);
  struct Size {
    std::uint32_t width;
    std::uint32_t height;
  };
  for (const Size size : {Size{1400, 900}, Size{1000, 700}, Size{1500, 760}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::size_t before = idle_frame_lines(log).size();
    journey.x().ask_resize(journey.window, size.width, size.height);
    ASSERT_TRUE(::testing::wait_until(
        [&] {
          const auto shown = journey.x().geometry(journey.window);
          return shown && shown->width == size.width && shown->height == size.height;
        },
        std::chrono::seconds(5)))
        << "the window manager resized the window";
    (void)idle_settle(log);
    const std::vector<std::string> lines = idle_frame_lines(log);
    for (std::size_t i = before; i < lines.size(); ++i)
      EXPECT_FALSE(lines[i].ends_with(" motion")) << idle_frames_text(lines, before);
    EXPECT_LE(lines.size() - before, 2u) << idle_frames_text(lines, before);
    tarn::testing::SceneSize scene = window_scene();
    scene.width = static_cast<float>(size.width);
    scene.height = static_cast<float>(size.height);
    const tarn::RgbaImage want = tarn::testing::render_scene(journey.driver->hooks(), scene);
    const auto grabbed = journey.x().grab(journey.window);
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(picture_differences(*grabbed, want), "");
  }
}

}  // namespace
}  // namespace morvex::app_testing
