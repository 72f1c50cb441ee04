// A player's journey with a window over Morvex's: what changed under the
// other window shows once it goes.

#include <gtest/gtest.h>

#include "src/tests/morvex_journey.h"
#include "src/tests/window_pictures.h"

namespace morvex::app_testing {
namespace {

// The player opens another program over the whole screen and, with Morvex
// still holding the keyboard, switches its screen with a digit; once the
// other program closes, Morvex shows the screen the digit chose, as the
// same input draws it in process.
TEST(PlayerJourneyCovered, AnUncoveredWindowShowsItsCurrentState) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.recorder = false;
  setup.args = {"--snap=demo", "--scene", "history"};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  ASSERT_EQ(wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver)), "")
      << "before the cover";
  // The click on the status line gives the window the keyboard.
  ASSERT_TRUE(journey.click("status-text"));

  const std::uint64_t cover = journey.x().map_cover(0, 0, 1600, 1000);
  journey.x().focus(journey.window);
  journey.x().tap_key("2");
  (void)journey.driver->key(tarn::KeyEvent{tarn::Key::text_key("2"), false, false, false, false,
                                           false});
  const tarn::RgbaImage settings = window_picture(*journey.driver);
  ASSERT_NE(picture_differences(*journey.x().grab(journey.window), settings), "")
      << "the other window does not hide Morvex's";

  journey.x().remove_window(cover);
  EXPECT_EQ(wait_for_picture(journey.x(), journey.window, settings), "") << journey.printed();
}

}  // namespace
}  // namespace morvex::app_testing
