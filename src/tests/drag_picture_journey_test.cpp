// While a player drags a clip card out of Morvex, a picture of the card's
// size follows the pointer, whichever of the CPU and the GPU draws the
// window, and goes when the drag ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "src/clips.h"
#include "src/tests/morvex_journey.h"
#include "testing/command_run.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The windows of that size on the screen, by `xwininfo`'s tree.
std::vector<std::uint64_t> windows_sized(const std::string& display, const std::string& size) {
  // The time limit stops an xwininfo that hangs; its output then gives few windows or none, and
  // the caller polls again or fails.
  const std::string tree =
      ::testing::run_command("DISPLAY=" + display + " timeout 5 xwininfo -root -tree").out;
  std::vector<std::uint64_t> found;
  // The space before and the plus after make the size match as a whole: 64x36 is not found inside
  // 164x360.
  for (std::size_t at = tree.find(" " + size + "+"); at != std::string::npos;
       at = tree.find(" " + size + "+", at + 1)) {
    // The window's id opens its line, so the search goes back to the line break before the match.
    // strtoull skips the indent and accepts the 0x in front, and a match on the first line starts
    // at 0.
    const std::size_t line = tree.rfind('\n', at);
    found.push_back(
        std::strtoull(tree.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr, 16));
  }
  return found;
}

// A window of that size that was not there before the drag.
std::optional<std::uint64_t> drag_picture_window(const std::string& display,
                                                 const std::string& size,
                                                 const std::vector<std::uint64_t>& before) {
  for (const std::uint64_t w : windows_sized(display, size))
    if (std::ranges::find(before, w) == before.end()) return w;
  return std::nullopt;
}

// Turns a point inside the window into one on the screen by adding the window's upper left corner:
// with the window at 100, 50 the point 30, 20 becomes 130, 70. A label that is not in the output
// counts as 0.
std::pair<int, int> drag_picture_screen_point(const std::string& display, std::uint64_t window,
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

// Goes through one whole drag with real pointer events: make a clip, find its card, drag it, look
// for a new window of the card's size, then cancel and see that window go.
TEST(PlayerJourneyDragPicture, TheDraggedCardsPictureFollowsThePointer) {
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
  // With exactly one clip, "clip-0" below can only be the card of the file made above.
  ASSERT_EQ(state.clips.size(), 1u);
  const std::optional<tarn::Rect> card = journey.box("clip-0");
  ASSERT_TRUE(card);
  const float s = journey.scale;
  // Edges are rounded outwards to whole pixels after scaling. At scale 1.5 a card at x 10.5 and
  // 101 wide runs from 15.75 to 167.25, so from 15 to 168, which is 153 pixels. The picture is
  // found by this exact size, so both must round alike.
  const int left = static_cast<int>(std::floor(card->x * s));
  const int top = static_cast<int>(std::floor(card->y * s));
  const int right = static_cast<int>(std::ceil((card->x + card->width) * s));
  const int bottom = static_cast<int>(std::ceil((card->y + card->height) * s));
  const std::string size = std::to_string(right - left) + "x" + std::to_string(bottom - top);
  // Taken before the button goes down, so that a window which happens to have the card's size is
  // not mistaken for the picture.
  const std::vector<std::uint64_t> before = windows_sized(journey.x().display(), size);
  const auto [x, y] = drag_picture_screen_point(journey.x().display(), journey.window,
                                                (left + right) / 2, (top + bottom) / 2);
  journey.x().move_pointer(x, y);
  std::this_thread::sleep_for(300ms);
  journey.x().press_button(1, true);
  // The pointer moves in twenty small steps, ending 200 pixels to the right and 160 down, since a
  // drag is recognised from movement with the button held.
  for (int i = 1; i <= 20; ++i) {
    journey.x().move_pointer(x + 10 * i, y + 8 * i);
    std::this_thread::sleep_for(20ms);
  }
  std::optional<std::uint64_t> picture;
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        return (picture = drag_picture_window(journey.x().display(), size, before)).has_value();
      },
      5s))
      << "no " << size << " window follows the pointer" << journey.printed();
  // Escape comes before the button is released, so the drag is cancelled and not dropped on what
  // lies under the pointer.
  journey.x().tap_key("Escape");
  journey.x().press_button(1, false);
  EXPECT_TRUE(::testing::wait_until(
      [&] { return !drag_picture_window(journey.x().display(), size, before); }, 5s))
      << "the picture goes with the drag";
}

}  // namespace
}  // namespace morvex::app_testing
