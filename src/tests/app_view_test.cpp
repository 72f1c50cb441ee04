/*
 * Builds the app's element tree in process from a posed state and checks the keys, texts, colours
 * and paddings in it. A test writes fields of `app.state()` or `app.view_cx()`, calls `app.view()`
 * and searches the returned tree by key. The state lives on between the rows of a table, so a loop
 * sets again the fields its rows vary. A pointer from `find_key` points into the `root` it was
 * given and is good only as long as that tree lives.
 */
#include <gtest/gtest.h>

#include "src/palette.h"
#include "src/tests/app_driver.h"

namespace morvex::app_testing {
namespace {

using Keys = std::vector<std::string>;

class AppViewTest : public ::testing::Test {
 protected:
  // Declared before `app`, so it is built first and destroyed last: the driver starts and ends
  // inside it.
  PrivateWorld world;
  AppDriver app{{"--snap=demo"}};

  // A missing "actions" element gives "(none)", so the empty list expected on the Settings screen
  // means that the element is there and yields no keys.
  Keys actions() {
    tarn::El root = app.view();
    const tarn::El* actions = find_key(root, "actions");
    return actions ? child_keys(*actions) : Keys{"(none)"};
  }
  // The label is the text of the first child of "back", copied out before `root` goes. No such
  // element gives nullopt, as in the fixture's opening state.
  std::optional<std::string> back_label_shown() {
    tarn::El root = app.view();
    const tarn::El* back = find_key(root, "back");
    if (back == nullptr) return std::nullopt;
    return (*back->children_list[0].text)->text;
  }
  // Gives "(none)" both for an absent element and for one without text of its own; EncoderNote
  // expects that answer for an encoder id it has no name for.
  std::string text_of(std::string_view key) {
    tarn::El root = app.view();
    const tarn::El* e = find_key(root, key);
    return e && e->text ? (*e->text)->text : "(none)";
  }
};

TEST_F(AppViewTest, BackLabelNamesTheScreenOnTopOfTheStack) {
  EXPECT_EQ(back_label_shown(), std::nullopt);
  struct Case {
    Screen from;
    Screen to;
    std::string_view label;
  };
  const Case cases[] = {
      {Screen::History, Screen::Clips, "← Match history"},
      {Screen::Settings, Screen::Clips, "← Settings"},
      {Screen::Clips, Screen::Settings, "← Clips"},
      {Screen::Clip, Screen::Settings, "← Clip"},
      {Screen::Review, Screen::Clips, "← Game"},
      {Screen::Recording, Screen::Settings, "← Recording"},
  };
  // By the time the view is built `screen` is already `c.to`; `c.from` is left on the stack alone,
  // so the label has to come from there.
  for (const Case& c : cases) {
    app.state().screen = c.from;
    app.state().back_stack = {c.from};
    app.state().screen = c.to;
    EXPECT_EQ(back_label_shown(), std::string(c.label));
  }
}

TEST_F(AppViewTest, ActionButtonsPerScreen) {
  struct Case {
    Screen screen;
    bool recording;
    Keys keys;
  };
  // The order of the keys counts too. "open-recording" needs a running recording and is left out
  // on the Recording screen itself; Clips and Clip have no "open-clips", and Settings has no
  // buttons even while recording.
  const Case cases[] = {
      {Screen::History, false, {"open-clips", "refresh", "open-settings"}},
      {Screen::History, true, {"open-recording", "open-clips", "refresh", "open-settings"}},
      {Screen::Settings, true, {}},
      {Screen::Clips, true, {"open-recording", "refresh", "open-settings"}},
      {Screen::Clip, false, {"refresh", "open-settings"}},
      {Screen::Review, true, {"open-recording", "open-clips", "refresh", "open-settings"}},
      {Screen::Recording, true, {"open-clips", "refresh", "open-settings"}},
  };
  for (const Case& c : cases) {
    app.state().screen = c.screen;
    app.state().status.is_recording = c.recording;
    EXPECT_EQ(actions(), c.keys) << static_cast<int>(c.screen) << " " << c.recording;
  }
}

TEST_F(AppViewTest, StatusTextAndDot) {
  struct Case {
    bool connected;
    bool recording;
    bool client;
    std::string_view text;
  };
  // The rows fix the precedence: offline hides a running recording, and a recording hides the
  // connected client.
  const Case cases[] = {
      {false, true, true, "Daemon offline"},
      {true, true, true, "Recording"},
      {true, false, true, "Monitoring · client connected"},
      {true, false, false, "Monitoring"},
  };
  for (const Case& c : cases) {
    app.state().connected = c.connected;
    app.state().status.is_recording = c.recording;
    app.state().status.client_connected = c.client;
    EXPECT_EQ(text_of("status-text"), c.text);
  }
  // A state name of the recorder's own making is shown within the bar's bound.
  app.state().status.status = std::string(1 << 20, 's');
  // The last row left the app connected, not recording and without a client, where the state name
  // is shown. Of its 1,048,576 characters 79 stay and one ellipsis follows, 80 in all.
  EXPECT_EQ(text_of("status-text"), std::string(79, 's') + "\u2026");
}

TEST_F(AppViewTest, EncoderNote) {
  EXPECT_EQ(text_of("encoder-note"), "NVIDIA NVENC · 60 fps");
  app.state().settings->video.encoder_preset = EncoderPreset{EncoderPreset::X264{}};
  app.state().settings->video.frame_rate = 30;
  EXPECT_EQ(text_of("encoder-note"), "x264 (Software) · 30 fps");
  // Without settings the note falls back on the id in `encoders.current`, and no frame rate
  // follows the name.
  app.state().settings.reset();
  struct Case {
    std::string_view id;
    std::string_view text;
  };
  for (const Case& c : {Case{"jim_nvenc", "NVIDIA NVENC"}, Case{"amd_amf_h264", "AMD AMF"},
                        Case{"x264", "x264 (Software)"}, Case{"other", "(none)"}}) {
    app.state().encoders.current = std::string(c.id);
    EXPECT_EQ(text_of("encoder-note"), c.text);
  }
}

// The error notice draws in the red that keeps its hue in both themes; the
// ink of strong fills would vanish on the window's surface.
TEST_F(AppViewTest, NoticeLineColours) {
  for (std::uint8_t theme : {0, 1}) {
    app.state().theme = theme;
    AppPalette palette = AppPalette::make(theme);
    for (bool error : {false, true}) {
      app.state().notice = Notice{"Something happened", error};
      tarn::El root = app.view();
      const tarn::El* notice = find_key(root, "notice");
      ASSERT_NE(notice, nullptr);
      tarn::Color line = palette[error ? Swatch::danger : Swatch::accent];
      // Child 0 is the dot that carries the colour and child 1 the text; the key list below pins
      // that order.
      ASSERT_TRUE(notice->children_list[0].decor);
      EXPECT_EQ((*notice->children_list[0].decor)->fill_color, line);
      EXPECT_EQ(child_keys(*notice), (Keys{"dot", "notice-text", "dismiss"}));
      EXPECT_EQ((*notice->children_list[1].text)->text, "Something happened");
    }
  }
  app.state().notice.reset();
  tarn::El root = app.view();
  EXPECT_EQ(find_key(root, "notice"), nullptr);
}

TEST_F(AppViewTest, TheViewSetsTheWindowBackgroundToTheStrongInk) {
  // Called for what it writes into `view_cx()`; the tree is dropped. The colour compared is theme
  // 1's text swatch, not a background one.
  app.view();
  EXPECT_EQ(app.view_cx().window_background, AppPalette::make(1)[Swatch::text]);
}

// The title and status bars draw on the window's surface: in the light
// theme they once showed the black clear colour under dark ink.
TEST_F(AppViewTest, TheBarsLieOnTheThemesSurface) {
  for (const std::uint8_t theme : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(theme);
    app.state().theme = theme;
    tarn::El root = app.view();
    const tarn::El* window = find_key(root, "window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->decor);
    EXPECT_EQ((*window->decor)->fill_color, AppPalette::make(theme)[Swatch::background]);
  }
}

TEST_F(AppViewTest, FullScreenReviewIsTheWholeTree) {
  app.scene("review-full");
  tarn::El root = app.view();
  EXPECT_EQ(child_keys(root), Keys{"fullscreen-stage"});
  EXPECT_EQ(find_key(root, "titlebar"), nullptr);
}

TEST_F(AppViewTest, OverlaysAreTheThumbsThenTheOpenDialogs) {
  struct Case {
    std::string_view scene;
    Keys overlays;
  };
  // The root's children in order: the window, then the thumbs, then a dialog's scrim directly
  // followed by its layer.
  const Case cases[] = {
      {"history", {"window", "scroll-thumb"}},
      {"daemon", {"window", "scroll-thumb", "log-thumb"}},
      {"clip", {"window"}},
      {"details", {"window", "highlights-thumb", "events-thumb"}},
      {"recording-live-delete",
       {"window", "recording-thumb", "stop-delete-scrim", "stop-delete-layer"}},
      {"delete", {"window", "scroll-thumb", "delete-scrim", "delete-layer"}},
      {"clips-delete", {"window", "clips-thumb", "delete-scrim", "delete-layer"}},
  };
  for (const Case& c : cases) {
    // A world and a driver for each scene, so that nothing an earlier scene left in the state can
    // add an overlay. The fixture's own `app` is not used here.
    PrivateWorld fresh;
    AppDriver scene_app{{"--snap=demo"}};
    scene_app.scene(c.scene);
    EXPECT_EQ(child_keys(scene_app.view()), c.overlays) << c.scene;
  }
}

TEST_F(AppViewTest, TheTitleBarLeavesTheCaptionWidthsFree) {
  app.view_cx().reserved_left = 70.0f;
  app.view_cx().reserved_right = 140.0f;
  tarn::El root = app.view();
  const tarn::El* bar = find_key(root, "titlebar");
  ASSERT_NE(bar, nullptr);
  // The bar adds 16 to each reserved width: 70 + 16 = 86 on the left, 140 + 16 = 156 on the right.
  EXPECT_EQ(bar->style.padding_left, 86.0f);
  EXPECT_EQ(bar->style.padding_right, 156.0f);
}

}  // namespace
}  // namespace morvex::app_testing
