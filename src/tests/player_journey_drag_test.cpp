// A player drags a clip card out of Morvex into another program's window
// (a GTK 3 peer of the test's own), which receives the clip's file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "morvex_paths.h"
#include "src/clips.h"
#include "src/tests/morvex_journey.h"
#include "testing/command_run.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string dragged_clip_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen point of a window's own point, through the frame around it.
std::pair<int, int> dragged_clip_screen_point(const std::string& display, std::uint64_t window,
                                              int x, int y) {
  const std::string info =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -id " +
                             std::to_string(window))
          .out;
  const auto absolute = [&](const std::string& label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
  };
  return {absolute("Absolute upper-left X:") + x, absolute("Absolute upper-left Y:") + y};
}

TEST(PlayerJourneyDrag, AClipCardDraggedOutArrivesInAnotherProgramAsItsFile) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = [](::testing::DesktopSession& session) {
    const fs::path clips = session.recordings() / "clips";
    fs::create_directories(clips);
    const ::testing::CommandRun made = ::testing::run_command(
        "ffmpeg -nostdin -v error -f lavfi -i color=c=gray:s=64x36:r=10:d=2 -c:v libx264 "
        "-preset ultrafast '" +
        (clips / "rec-clip.mp4").string() + "' 2>&1");
    ASSERT_EQ(made.code, 0) << made.out;
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-clips"));
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  ASSERT_EQ(state.clips.size(), 1u);
  const std::optional<tarn::Rect> card = journey.box("clip-0");
  ASSERT_TRUE(card);

  auto peer = journey.session->launch(
      {"/usr/bin/python3", MORVEX_SOURCE_DIR "/testing/gtk_peer.py", "1150", "700"}, "gtk_peer",
      {{"NO_AT_BRIDGE", "1"}, {"GDK_BACKEND", "x11"}});
  ASSERT_TRUE(peer) << peer.error();
  const fs::path log = journey.session->logs() / "gtk_peer.log";
  ASSERT_TRUE(::testing::wait_until(
      [&] { return dragged_clip_text(log).find("\"ready\"") != std::string::npos; }, 20s))
      << dragged_clip_text(log);
  // The peer's drop half: its window's right half.
  const std::string ready = dragged_clip_text(log);
  const std::size_t at = ready.find("\"target\": [");
  ASSERT_NE(at, std::string::npos);
  char* next = nullptr;
  const long tx = std::strtol(ready.c_str() + at + 11, &next, 10);
  const long ty = std::strtol(next + 2, nullptr, 10);
  const int goal_x = static_cast<int>(tx) + 100;
  const int goal_y = static_cast<int>(ty) + 100;

  const auto [x, y] = dragged_clip_screen_point(
      journey.x().display(), journey.window,
      static_cast<int>(std::lround((card->x + card->width / 2) * journey.scale)),
      static_cast<int>(std::lround((card->y + card->height / 2) * journey.scale)));
  journey.x().move_pointer(x, y);
  std::this_thread::sleep_for(300ms);
  journey.x().press_button(1, true);
  for (int i = 1; i <= 40; ++i) {
    journey.x().move_pointer(x + (goal_x - x) * i / 40, y + (goal_y - y) * i / 40);
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  journey.x().press_button(1, false);
  const std::string uri =
      "file://" + (journey.session->recordings() / "clips/rec-clip.mp4").string();
  EXPECT_TRUE(::testing::wait_until(
      [&] { return dragged_clip_text(log).find(uri) != std::string::npos; }, 10s))
      << dragged_clip_text(log) << journey.printed();
}

}  // namespace
}  // namespace morvex::app_testing
