// A player's journeys through Settings, in a desktop session of their own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/settings.h"
#include "src/tests/morvex_journey.h"

namespace morvex::app_testing {
namespace {

// The field's box as a picture region, in pixels.
PictureRegion region_of(const tarn::Rect& r) {
  return PictureRegion{static_cast<std::uint32_t>(r.x), static_cast<std::uint32_t>(r.y),
                       static_cast<std::uint32_t>(r.width), static_cast<std::uint32_t>(r.height)};
}

// The naming pattern of the last settings the recorder was sent; none
// before the first save.
std::optional<std::string> saved_pattern(const MorvexJourney& journey) {
  const std::vector<json::Value> saves = journey.requests("updateSettings");
  if (saves.empty()) return std::nullopt;
  const json::Value& payload = saves.back()["payload"];
  if (!payload.is_object() || !payload["output"].is_object()) return std::nullopt;
  const json::Value& pattern = payload["output"]["naming_pattern"];
  if (!pattern.is_string()) return std::nullopt;
  return pattern.get<std::string>();
}

// The player names their recordings: capitals, underscores, braces and an
// exclamation mark typed on the keyboard show in the field as typed;
// Shift with the arrows selects, typing replaces the selection and Ctrl+Z
// takes that back; Save sends the recorder the pattern as typed.
TEST(PlayerJourneySettings, TypesAFileNamePatternWithCapitalsAndSigns) {
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the recorder asked for its settings",
      [&] { return !journey.requests("getSettings").empty(); }, 20s));
  journey.driver->scene("history");
  ASSERT_TRUE(journey.click("open-settings"));
  journey.driver->scene("settings");
  ASSERT_TRUE(journey.click("Recording"));
  journey.driver->state().settings_tab = SettingsTab::Recording;
  journey.driver->state().settings_form.load(Settings::defaults());
  const std::optional<tarn::Rect> field = journey.box("naming/naming/input", true);
  ASSERT_TRUE(field);
  ASSERT_TRUE(::testing::journey_wait(
      *journey.session, "the form shows the recorder's pattern",
      [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                region_of(*field), 0ms)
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
    return wait_for_picture(journey.x(), journey.window, want, region_of(*field), 0ms).empty();
  })) << wait_for_picture(journey.x(), journey.window, want, region_of(*field), 0ms);

  ASSERT_TRUE(journey.click("save"));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a save reached the recorder",
                                      [&] { return saved_pattern(journey).has_value(); }));
  EXPECT_EQ(saved_pattern(journey), "Ab_C{x}!") << journey.printed();
}

}  // namespace
}  // namespace morvex::app_testing
