#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "src/tests/app_driver.h"
#include "tarn/runtime/focus/focus_queries.h"

namespace morvex::app_testing {
namespace {

tarn::KeyEvent typed_key(std::string text) {
  return tarn::KeyEvent{tarn::Key::text_key(std::move(text))};
}

// The focused node's index in the committed tree.
std::optional<std::uint32_t> focused_index(AppDriver& driver) {
  return tarn::focused_element(driver.runtime().tree.nodes, driver.runtime().focus_state.focus);
}

// Presses Tab (or Shift+Tab) `count` times and gives the node indices
// focus landed on, each a focusable element that shows the ring.
std::vector<std::uint32_t> walk(AppDriver& driver, int count, bool back) {
  std::vector<std::uint32_t> stops;
  for (int i = 0; i < count; ++i) {
    driver.tab(back);
    const std::optional<std::uint32_t> at = focused_index(driver);
    if (!at) {
      ADD_FAILURE() << "Tab left nothing focused";
      break;
    }
    const tarn::Runtime& rt = driver.runtime();
    EXPECT_TRUE(tarn::is_focusable(rt.tree.nodes, *at)) << rt.tree.nodes[*at].path;
    EXPECT_TRUE(tarn::shows_focus_ring(rt.tree.nodes, rt.focus_state.focus, *at, false))
        << rt.tree.nodes[*at].path;
    stops.push_back(*at);
  }
  return stops;
}

// Through the host's key entry and the frame's routing: every stop once,
// in tree order, each showing the ring; Tab wraps to the first, Shift+Tab
// walks the same stops back.
TEST(AppKeys, TabWalksTheSettingsScreenInTreeOrderAndBack) {
  PrivateWorld world;
  AppDriver driver({"--snap=demo"});
  driver.scene("settings");
  driver.show();
  ASSERT_FALSE(driver.focused_path());

  // Tab until focus comes back to the first stop.
  std::vector<std::uint32_t> forward = walk(driver, 1, false);
  ASSERT_EQ(forward.size(), 1u);
  for (int i = 0; i < 80; ++i) {
    const std::vector<std::uint32_t> next = walk(driver, 1, false);
    ASSERT_EQ(next.size(), 1u);
    if (next[0] == forward.front()) break;
    forward.push_back(next[0]);
  }
  ASSERT_EQ(focused_index(driver), forward.front()) << "Tab never came back to the first stop";
  ASSERT_GE(forward.size(), 5u);
  EXPECT_TRUE(std::ranges::is_sorted(forward)) << "stops out of tree order";
  EXPECT_EQ(std::ranges::adjacent_find(forward), forward.end());

  // Focus is on the first stop again; back from there visits them all in
  // reverse, starting at the last.
  std::vector<std::uint32_t> back = walk(driver, static_cast<int>(forward.size()), true);
  std::ranges::reverse(back);
  EXPECT_EQ(back, forward);
  EXPECT_EQ(driver.state().screen, Screen::Settings) << "Tab changes no screen";
}

// In scene "delete" the dialog traps Tab; Escape closes it.
TEST(AppKeys, TabStaysInTheDeleteDialogAndEscapeClosesIt) {
  PrivateWorld world;
  AppDriver driver({"--snap=demo"});
  driver.scene("delete");
  driver.show();
  ASSERT_TRUE(driver.state().pending_history_delete);
  const tarn::Runtime& rt = driver.runtime();
  ASSERT_TRUE(rt.modal.trap_root);
  const std::string dialog(rt.tree.nodes[*rt.modal.trap_root].path);

  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    driver.tab(i % 3 == 2);
    ASSERT_TRUE(driver.focused_path()) << "press " << i;
    EXPECT_TRUE(driver.focused_path()->starts_with(dialog + "/"))
        << *driver.focused_path() << " lies outside " << dialog;
    seen.push_back(*driver.focused_path());
  }
  std::ranges::sort(seen);
  EXPECT_GE(std::ranges::unique(seen).begin() - seen.begin(), 2) << "Tab stuck on one stop";

  driver.type(tarn::KeyEvent{tarn::Key::named(tarn::Key::Kind::Escape)}, tarn::PhysicalKey::Escape);
  EXPECT_FALSE(driver.state().pending_history_delete);
  EXPECT_EQ(driver.state().screen, Screen::History) << "one Escape closes one thing";
}

// The application's keys reach it through the same routing, focused or
// not.
TEST(AppKeys, ScreenKeysPassThroughTheRouting) {
  PrivateWorld world;
  AppDriver driver({"--snap=demo"});
  driver.scene("history");
  driver.show();
  driver.type(typed_key("2"), tarn::PhysicalKey::Digit2);
  EXPECT_EQ(driver.state().screen, Screen::Settings);
  driver.tab();
  ASSERT_TRUE(driver.focused_path());
  driver.type(typed_key("3"), tarn::PhysicalKey::Digit3);
  EXPECT_EQ(driver.state().screen, Screen::Clips);
  driver.type(typed_key("1"), tarn::PhysicalKey::Digit1);
  EXPECT_EQ(driver.state().screen, Screen::History);
}

// Full screen and back while the clip panel is open: the layout is rebuilt
// under every key, and no node outlives the layout it was read from.
TEST(AppKeys, FullScreenTogglesWithTheClipPanelOpen) {
  PrivateWorld world;
  const std::string video = (world.dir / "sample.mp4").native();
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=15:duration=3 "
                         "-c:v libx264 -preset ultrafast '" +
                         video + "'")
                            .c_str()),
            0);
  testing::ScopedEnv demo_video{"MV_DEMO_VIDEO", video};
  AppDriver driver({"--snap=demo"});
  driver.scene("review");
  driver.show();
  ASSERT_TRUE(driver.press("clip"));
  ASSERT_TRUE(driver.state().review.clip_range);
  for (bool full : {true, false, true}) {
    driver.type(typed_key("f"), tarn::PhysicalKey::KeyF);
    for (int i = 0; i < 30 && driver.frame(1.0 / 60.0); ++i) {
    }
    EXPECT_EQ(driver.state().review.full_screen, full);
  }
}

}  // namespace
}  // namespace morvex::app_testing
