/*
 * Checks the tray's pictures, menu and events, and the activation handler for toasts. Pictures and
 * menus are compared as plain values for the recording and idle states. Events are queued on a
 * channel that a single app_update call reads, and their effects show in the window handle's
 * requests, the player and the exit request.
 */
#include <gtest/gtest.h>

#include "src/app/workers.h"
#include "src/os.h"
#include "src/tests/app_fixture.h"
#include "tarn-notify/notification.h"

namespace morvex {
namespace {

using app_testing::AppTest;

TEST(TrayTest, RecordingDisc) {
  tarn::TrayIconImage image = tray_icon_image(true);
  ASSERT_EQ(image.rgba.size(), std::size_t{32} * 32 * 4);
  // Four bytes a pixel in row order, alpha last: row 16, column 5 is pixel 517, so its alpha is
  // byte 2071.
  auto alpha = [&](int row, int column) { return image.rgba[(row * 32 + column) * 4 + 3]; };
  struct Case {
    int row, column, alpha;
  };
  // The last two entries pin the disc's edge along row 16: column 5 is nearly opaque, column 27
  // fully clear.
  const Case cases[] = {{0, 0, 0},     {31, 31, 0},  {15, 15, 255},
                        {16, 16, 255}, {16, 5, 252}, {16, 27, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.row, c.column));
    EXPECT_EQ(alpha(c.row, c.column), c.alpha);
  }
  EXPECT_EQ(image.rgba[0], 220);
  EXPECT_EQ(image.rgba[1], 38);
}

TEST(TrayTest, TheIdleImageIsTheStoredPicture) {
  tarn::TrayIconImage image = tray_icon_image(false);
  EXPECT_EQ(image.width, 32u);
  EXPECT_EQ(image.height, 32u);
  ASSERT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4);
  EXPECT_EQ(image.rgba[3], 0) << "a clear corner";
  EXPECT_EQ(image.rgba[(16 * 32 + 16) * 4 + 3], 255) << "an opaque centre";
}

TEST(TrayTest, MenuChangesOneLabel) {
  std::vector<tarn::TrayMenuItem> idle = tray_menu(false);
  std::vector<tarn::TrayMenuItem> recording = tray_menu(true);
  ASSERT_EQ(idle.size(), 6u);
  std::vector<std::optional<std::string>> ids;
  for (const auto& item : idle)
    ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{"show", "hide", std::nullopt, "record",
                                                          std::nullopt, "quit"}));
  EXPECT_EQ(idle[3].label, "Start recording");
  EXPECT_EQ(recording[3].label, "Stop recording");
  EXPECT_FALSE(idle[2].enabled);
  // With this one label copied over, comparing the whole lists shows that no other compared part
  // of the menu depends on the recording state.
  idle[3].label = recording[3].label;
  EXPECT_EQ(idle, recording);
}

class TrayEventsTest : public AppTest {};

TEST_F(TrayEventsTest, EntriesAct) {
  AppState state = offline();
  tarn::WindowHandle window;
  // app_update takes no window, so the handle remembered here is how the Show and Hide requests
  // reach this test.
  remember_app_handle(window);
  auto video = std::make_shared<tarn::testing::ScriptedPlayer>();
  video->playing = true;
  state.review.player = video;
  auto [sender, receiver] = base::channel<tarn::TrayEvent>();
  state.tray_rx = std::move(receiver);
  sender.send({tarn::TrayEvent::Click{}});
  sender.send({tarn::TrayEvent::Menu{"hide"}});
  // An id that no menu entry has: it adds no window request.
  sender.send({tarn::TrayEvent::Menu{"nothing"}});
  sender.send({tarn::TrayEvent::Menu{"quit"}});
  tarn::HandlerCx cx;
  // Set ahead of the menu's quit, so the last check can tell whether quit overwrote it.
  cx.request_exit(tarn::ExitRequest::QuitAndRelaunch);
  EXPECT_TRUE(app_update(state, 0.0, cx));
  EXPECT_EQ(window.requests(), (std::vector{tarn::WindowRequest::Show, tarn::WindowRequest::Hide}));
  EXPECT_FALSE(video->playing);
  // A pending relaunch stays in force.
  EXPECT_EQ(cx.exit_request, tarn::ExitRequest::QuitAndRelaunch);
}

TEST(ToastTest, ActivationIsInstalled) {
  install_toast_activation();
  EXPECT_TRUE(tarn::dispatch_activation({"", {}}));
  // The handler would outlive this test body, so it is cleared for whatever runs next in the
  // process.
  tarn::set_activation_handler(nullptr);
}

}  // namespace
}  // namespace morvex
