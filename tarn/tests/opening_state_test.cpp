/*
 * Checks the state a window opens with: its title and its contrast palette. Title requests are
 * merged one by one into a single cell that is empty, pending or applied. Palettes come from a
 * theme name, from environment variables or from the desktop's theme name, with the variable
 * winning over the desktop. The last test hands both to a runtime and checks that only a contrast
 * that differs marks it dirty. Tests that set the variables also clear them, since the environment
 * belongs to the whole process.
 */
#include "tarn/app/opening_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/runtime/window_link/contrast_palette.h"
#include "tarn/runtime/window_link/title_request.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/contrast_settings.h"

namespace tarn {
namespace {

// The title cell through the runs that reach it: the set-up's initial
// title, handlers' titles and the window sync's takes.
TEST(TitleRequest, HandlersTitlesReachTheWindowOnceAndNeverLoseToTheInitialOne) {
  struct Case {
    const char* name;
    TitleCell cell;
    std::vector<TitleMerge> merges;
    TitleCell after;
    // The flag of the last merge alone, not whether any merge in the row changed something.
    bool last_changed;
  };
  const Case cases[] = {
      {"the initial title fills an empty cell",
       {},
       {InitialTitle{"Morvex"}},
       AppliedTitle{"Morvex"},
       false},
      {"the initial title never overrides a handler's",
       PendingTitle{"Set"},
       {InitialTitle{"Morvex"}},
       PendingTitle{"Set"},
       false},
      {"the title the window shows changes nothing",
       AppliedTitle{"Morvex"},
       {SetTitle{"Morvex"}, TakeTitle{}},
       AppliedTitle{"Morvex"},
       false},
      {"another text and the first again is applied once",
       AppliedTitle{"Morvex"},
       {SetTitle{"Other"}, SetTitle{"Morvex"}, TakeTitle{}},
       AppliedTitle{"Morvex"},
       true},
      {"a handler's title on an empty cell waits",
       {},
       {SetTitle{"Set"}},
       PendingTitle{"Set"},
       false},
      {"a take applies a pending title",
       PendingTitle{"Set"},
       {TakeTitle{}},
       AppliedTitle{"Set"},
       true},
      {"a second take changes nothing",
       PendingTitle{"Set"},
       {TakeTitle{}, TakeTitle{}},
       AppliedTitle{"Set"},
       false},
      {"a take of an empty cell", {}, {TakeTitle{}}, {}, false},
  };
  for (const Case& c : cases) {
    MergedTitle merged{c.cell, false};
    // Each merge takes the cell the one before it left and replaces the flag as well. That is why
    // a second take reports no change although the first one did. From an applied "Morvex",
    // setting "Other" makes the cell pending, and setting "Morvex" again leaves it pending, so the
    // take reports a change even though the window already shows that text.
    for (const TitleMerge& merge : c.merges)
      merged = merge_title_request(std::move(merged.cell), merge);
    EXPECT_EQ(merged.cell, c.after) << c.name;
    EXPECT_EQ(merged.changed, c.last_changed) << c.name;
  }
}

TEST(ContrastPalette, ThemesByNameInAnyCase) {
  const std::optional<ContrastPalette> night = contrast_theme_named("Night-Sky");
  ASSERT_TRUE(night);
  // Case and the hyphen are ignored, so both spellings name one theme. A space is not ignored:
  // "night sky" and "dusk " below find nothing.
  EXPECT_EQ(night, contrast_theme_named("nightsky"));
  EXPECT_EQ(night->window, (Color{0, 0, 0, 1}));
  EXPECT_EQ(night->window_text, (Color{1, 1, 1, 1}));
  EXPECT_NEAR(night->gray_text.r, 0.381f, 0.001f);
  EXPECT_NEAR(night->gray_text.b, 0.381f, 0.001f);
  // A forced theme repeats its background and text on buttons.
  const std::optional<ContrastPalette> desert = contrast_theme_named("DESERT");
  ASSERT_TRUE(desert);
  EXPECT_EQ(desert->button_face, desert->window);
  EXPECT_EQ(desert->button_text, desert->window_text);
  // Compared through the parser, so the test does not depend on how a parsed colour stores its
  // channels.
  EXPECT_EQ(desert->hot_light, parse_hex_color("#1c5e75"));
  for (const char* none : {"night sky", "", "dusk ", "high"})
    EXPECT_EQ(contrast_theme_named(none), std::nullopt) << none;
  for (const char* theme : {"dusk", "aquatic"})
    EXPECT_TRUE(contrast_theme_named(theme)) << theme;
}

// The variables are read when the set-up asks.
// Each colour text becomes its colour in place; one the parser refuses is
// opaque black, and the others are not disturbed by it.
TEST(ContrastPalette, ColourTextsThatDoNotParseAreOpaqueBlack) {
  const Color black{0.0f, 0.0f, 0.0f, 1.0f};
  // The refused texts sit between two good ones, so a result that skipped a bad text and moved the
  // rest up would fail at index 4.
  const std::array<Color, 6> colors =
      contrast_palette_colors({"#ffffff", "white", "", "#12345", "#2d3236", "#1c5e75zz"});
  EXPECT_EQ(colors[0], parse_hex_color("#ffffff"));
  EXPECT_EQ(colors[1], black) << "a name is not a colour text";
  EXPECT_EQ(colors[2], black) << "an empty text";
  EXPECT_EQ(colors[3], black) << "five digits";
  EXPECT_EQ(colors[4], parse_hex_color("#2d3236"));
  EXPECT_EQ(colors[5], black) << "a colour with more after it";
}

TEST(ContrastSettings, TheVariablesForceAThemeAndMoreContrast) {
  struct Case {
    // A null pointer stands for an unset variable, which differs from one set to an empty text.
    const char* contrast;
    const char* increase;
    bool palette;
    bool increased;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},   {"Dusk", "1", true, true},
      {"night sky", "yes", false, false}, {"aquatic", "0", true, false},
      {nullptr, "1 ", false, false},
  };
  // Every row sets or unsets both variables, otherwise it would inherit those of the row before.
  // The final 1 passed to setenv allows overwriting; with 0 an earlier value would stay.
  for (const Case& c : cases) {
    if (c.contrast)
      setenv("TARN_CONTRAST", c.contrast, 1);
    else
      unsetenv("TARN_CONTRAST");
    if (c.increase)
      setenv("TARN_INCREASE_CONTRAST", c.increase, 1);
    else
      unsetenv("TARN_INCREASE_CONTRAST");
    EXPECT_EQ(contrast_theme_palette().has_value(), c.palette) << c.contrast;
    // Only the exact text "1" forces more contrast: "yes", "0" and a 1 with a space after it do
    // not. The two variables act separately, as the row with "aquatic" and "0" shows.
    EXPECT_EQ(increase_contrast_forced(), c.increased) << c.increase;
  }
  // Left set, these would reach the tests that follow in the same process, where a forced theme
  // changes which palette is chosen.
  unsetenv("TARN_CONTRAST");
  unsetenv("TARN_INCREASE_CONTRAST");
}

// X11 names a theme: the two high-contrast names take fixed tables, a
// forced theme wins over either, and other names give no palette.
TEST(ContrastSettings, TheDesktopsThemeNameChoosesAPalette) {
  struct Case {
    const char* forced;
    const char* theme;
    // The expected palettes are looked up by theme name, so the rows state which theme is chosen
    // without repeating its colours. In the last row the forced "dusk" replaces the "desert" that
    // HighContrast would give.
    std::optional<ContrastPalette> palette;
  };
  const Case cases[] = {
      {nullptr, "HighContrast", contrast_theme_named("desert")},
      {nullptr, "HighContrastInverse", contrast_theme_named("nightsky")},
      {nullptr, "Adwaita", std::nullopt},
      {nullptr, "", std::nullopt},
      {"dusk", "HighContrast", contrast_theme_named("dusk")},
  };
  for (const Case& c : cases) {
    if (c.forced)
      setenv("TARN_CONTRAST", c.forced, 1);
    else
      unsetenv("TARN_CONTRAST");
    EXPECT_EQ(system_contrast_palette(c.theme), c.palette) << c.theme;
  }
  // The lines below need this too: the last row forced "dusk", and with that still set the name
  // HighContrast would not give the desert palette.
  unsetenv("TARN_CONTRAST");
  // A forced theme repeats its background and text as the button colours.
  const auto desert = system_contrast_palette("HighContrast");
  ASSERT_TRUE(desert);
  EXPECT_EQ(desert->button_face, desert->window);
  EXPECT_EQ(desert->button_text, desert->window_text);
}

// What differs is stored and asks for a new view; what the runtime holds
// already does not.
TEST(OpeningState, AContrastThatDiffersMarksTheRuntimeChanged) {
  const std::optional<ContrastPalette> dusk = contrast_theme_named("dusk");
  struct Case {
    const char* name;
    std::optional<ContrastPalette> before;
    bool increased_before;
    OpeningState start;
    // The mark expected afterwards, 1 if the palette or the contrast flag differs from what the
    // runtime held. Palettes are compared by their values, so an equal copy is no change.
    std::uint8_t dirty;
  };
  const Case cases[] = {
      {"nothing to change", std::nullopt, false, {"T", std::nullopt, false}, 0},
      {"a palette where there was none", std::nullopt, false, {"T", dusk, false}, 1},
      {"none where there was one", dusk, false, {"T", std::nullopt, false}, 1},
      {"the same palette", dusk, false, {"T", dusk, false}, 0},
      {"another palette", contrast_theme_named("desert"), false, {"T", dusk, false}, 1},
      {"more contrast", std::nullopt, false, {"T", std::nullopt, true}, 1},
      {"more contrast already", std::nullopt, true, {"T", std::nullopt, true}, 0},
  };
  for (const Case& c : cases) {
    auto rt = test::make_runtime(320, 200);
    rt->window.contrast_palette = c.before;
    rt->window.increase_contrast = c.increased_before;
    // Cleared after the starting values are in place, so that a mark left by making the runtime
    // cannot pass for one made by the call under test.
    rt->commit.dirty = 0;
    set_opening_state(*rt, c.start);
    EXPECT_EQ(rt->window.contrast_palette, c.start.contrast_palette) << c.name;
    EXPECT_EQ(rt->window.increase_contrast, c.start.increase_contrast) << c.name;
    EXPECT_EQ(rt->commit.dirty, c.dirty) << c.name;
    // The title is stored as applied, not pending, so a later take has nothing to hand to the
    // window. It does not mark the runtime either: the first row stores "T" and stays at 0.
    EXPECT_EQ(rt->window.title_request, TitleCell{AppliedTitle{"T"}}) << c.name;
  }
}

}  // namespace
}  // namespace tarn
