// A player's journeys through Settings, in a desktop session of their own.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "src/settings.h"
#include "src/tests/morvex_journey.h"
#include "tarn-image/png/png.h"

namespace morvex::app_testing {
namespace {

// The player names their recordings: capitals, underscores, braces and an
// exclamation mark typed on the keyboard show in the field as typed;
// Shift with the arrows selects, typing replaces the selection and Ctrl+Z
// takes that back; Save sends the recorder the pattern as typed.
TEST(PlayerJourneySettings, TypesAFileNamePatternWithCapitalsAndSigns) {
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  const std::optional<tarn::Rect> field = journey.box("naming/naming/input", true);
  ASSERT_TRUE(field);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the form shows the recorder's pattern",
      [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                journey_region(*field), 0ms)
            .empty();
      },
      20s));

  journey.point_at(*field);
  journey.x().click(1);
  journey.x().tap_chord({"Control_L"}, "a");
  ASSERT_TRUE(journey.x().type_text("Ab_C{x}!"));
  journey.x().tap_chord({"Shift_L"}, "Left");
  journey.x().tap_chord({"Shift_L"}, "Left");
  ASSERT_TRUE(journey.x().type_text("Z"));
  journey.x().tap_chord({"Control_L"}, "z");
  // Focus leaves the field, so that no caret blinks in its picture.
  journey.x().tap_key("Tab");

  Settings typed = Settings::defaults();
  typed.output.naming_pattern = "Ab_C{x}!";
  journey.driver->state().settings_form.load(typed);
  const tarn::RgbaImage want = window_picture(*journey.driver);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the field shows Ab_C{x}!", [&] {
    return wait_for_picture(journey.x(), journey.window, want, journey_region(*field), 0ms).empty();
  })) << wait_for_picture(journey.x(), journey.window, want, journey_region(*field), 0ms);

  ASSERT_TRUE(journey.click("save"));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a save reached the recorder", [&] {
    return sent_output_text(journey, "naming_pattern").has_value();
  }));
  EXPECT_EQ(sent_output_text(journey, "naming_pattern"), "Ab_C{x}!") << journey.printed();
}

// The pixels of a grab that are exactly `colour`.
std::size_t pixels_of(const tarn::RgbaImage& image, std::array<std::uint8_t, 3> colour) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
    if (image.pixels[i] == colour[0] && image.pixels[i + 1] == colour[1] &&
        image.pixels[i + 2] == colour[2])
      ++count;
  return count;
}

// The player adds a voice chat program as an audio source: its row shows
// the icon the program's desktop entry names, from the icon theme, in
// place of the program's initial.
TEST(PlayerJourneySettings, AnAddedApplicationShowsItsDesktopEntrysIcon) {
  namespace fs = std::filesystem;
  constexpr std::array<std::uint8_t, 3> kIconColour{255, 0, 255};
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = [&](::testing::DesktopSession& session) {
    const fs::path data = session.home() / ".local/share";
    const fs::path program = data / "voicechat" / "voicechat";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications" / "voicechat.desktop")
        << "[Desktop Entry]\nType=Application\nName=Voice chat\nExec=" << program.string()
        << " %U\nIcon=voicechat\n";
    fs::create_directories(data / "icons/hicolor/48x48/apps");
    std::vector<std::uint8_t> magenta;
    for (int i = 0; i < 48 * 48; ++i)
      magenta.insert(magenta.end(), {kIconColour[0], kIconColour[1], kIconColour[2], 255});
    ASSERT_TRUE(tarn::write_png_file(tarn::RgbaImage{48, 48, false, std::move(magenta)},
                                     data / "icons/hicolor/48x48/apps/voicechat.png"));
  };
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the recorder asked for its settings",
      [&] { return !journey.requests("getSettings").empty(); }, 20s));
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-settings"));
  journey.driver->scene("settings");
  ASSERT_TRUE(journey.click("Audio"));
  journey.driver->state().settings_tab = SettingsTab::Audio;
  journey.driver->state().settings_form.load(Settings::defaults());
  // The player waits for the screen to come in, and for the dialog to open.
  const auto shows = [&](std::string_view key, std::string_view what) {
    const std::optional<tarn::Rect> box = journey.box(key, true);
    const tarn::RgbaImage want = window_picture(*journey.driver);
    return box && ::testing::journey_wait(*journey.session, what, [&] {
             return wait_for_picture(journey.x(), journey.window, want, journey_region(*box), 0ms)
                 .empty();
           });
  };
  ASSERT_TRUE(shows("add-source", "the Applications card"));
  ASSERT_TRUE(journey.click("add-source"));
  journey.driver->state().settings_form.add_dialog_open = true;
  ASSERT_TRUE(shows("add-dialog", "the dialog"));

  for (const auto& [field, typed] : {std::pair{"add-name/add-name/input", "Voice"},
                                     std::pair{"add-process/add-process/input", "voicechat"}}) {
    const std::optional<tarn::Rect> box = journey.box(field, true);
    ASSERT_TRUE(box) << field;
    journey.point_at(*box);
    journey.x().click(1);
    ASSERT_TRUE(journey.x().type_text(typed));
  }
  // Add turns on once both fields hold text: the player waits to see it.
  SettingsForm& form = journey.driver->state().settings_form;
  form.add_app_name = edit_state_with_text("Voice");
  form.add_app_process = edit_state_with_text("voicechat");
  const std::optional<tarn::Rect> add = journey.box("add-confirm");
  ASSERT_TRUE(add);
  const tarn::RgbaImage ready = window_picture(*journey.driver);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "Add is on", [&] {
    return wait_for_picture(journey.x(), journey.window, ready, journey_region(*add), 0ms).empty();
  }));
  journey.point_at(*add);
  journey.x().click(1);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the recorder took the source",
                                      [&] { return !journey.requests("addAudioSource").empty(); }));

  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the source row shows the icon", [&] {
    auto shot = journey.x().grab(journey.window);
    // The 24-point badge, less its rounded corners, and no more.
    const std::size_t shown = shot ? pixels_of(*shot, kIconColour) : 0;
    return shown >= 20 * 20 && shown <= 24 * 24;
  }));
}

}  // namespace
}  // namespace morvex::app_testing
