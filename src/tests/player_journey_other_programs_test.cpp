// A player's journeys beside other programs of the desktop: a window over
// Morvex's, and a program holding a global shortcut.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "src/tests/morvex_journey.h"
#include "src/tests/window_pictures.h"

namespace morvex::app_testing {
namespace {

// The player opens another program over the whole screen and, with Morvex
// still holding the keyboard, switches its screen with a digit; once the
// other program closes, Morvex shows the screen the digit chose, as the
// same input draws it in process.
TEST(PlayerJourneyOtherPrograms, AnUncoveredWindowShowsItsCurrentState) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  ASSERT_EQ(wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver)), "")
      << "before the cover";
  // The click on the status line gives the window the keyboard.
  ASSERT_TRUE(journey.click("status-text"));

  // A window the manager leaves alone: openbox gives a new managed window
  // the focus a moment after it maps, which could take the key below.
  const std::uint64_t cover =
      journey.x().map_cover(0, 0, 1600, 1000, ::testing::Xvfb::Cover::OverrideRedirect);
  journey.x().focus(journey.window);
  journey.x().tap_key("2");
  (void)journey.driver->key(
      tarn::KeyEvent{tarn::Key::text_key("2"), false, false, false, false, false});
  const tarn::RgbaImage settings = window_picture(*journey.driver);
  ASSERT_NE(picture_differences(*journey.x().grab(journey.window), settings), "")
      << "the other window does not hide Morvex's";

  journey.x().remove_window(cover);
  EXPECT_EQ(wait_for_picture(journey.x(), journey.window, settings), "") << journey.printed();
}

// The names of a process's threads.
std::set<std::string> thread_names(pid_t pid) {
  std::set<std::string> names;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    names.insert(name);
  }
  return names;
}

// Morvex declares no global shortcut: with it running, another program
// grabs Ctrl+Alt+R on the root, and Morvex has no thread waiting for
// shortcut presses.
TEST(PlayerJourneyOtherPrograms, MorvexHoldsNoGlobalShortcut) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  EXPECT_TRUE(journey.x().grab_key("r", true, true));
  journey.x().ungrab_key("r", true, true);
  const std::set<std::string> threads = thread_names(journey.morvex.pid());
  EXPECT_FALSE(threads.contains("tarn-hot-keys")) << threads.size() << " threads";
}

}  // namespace
}  // namespace morvex::app_testing
