/*
 * Checks the app's shared widgets by building their elements and reading the keys, roles, sizes,
 * colours and children that result. Behaviour is tested by calling an element's handlers, often
 * through the press, step and drag helpers, and then looking at the state or at the requests the
 * handlers made. The arithmetic behind sliders, scroll thumbs and badges is tested as plain
 * functions with worked numbers. The program icon test is different: it puts a small set of
 * desktop files on disk and waits for the image cache to answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "src/palette.h"
#include "src/process.h"
#include "src/screens/state_badges.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "src/ui/app_icons.h"
#include "src/ui/buttons.h"
#include "src/ui/controls.h"
#include "src/ui/modal.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/scroll_bar_state.h"
#include "tarn-image/image_cache.h"
#include "tarn-image/image_key.h"
#include "tarn-image/png/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using tarn::Color;
using tarn::El;

// The first argument picks the theme, and with 2.0f as the second a hairline is half a point wide.
// Most expected colours below are looked up in this palette and not written as numbers, so a
// change of palette does not break these tests.
const AppPalette kDark = AppPalette::make(1, 2.0f);

// An element without decor paints no fill, so it reads as transparent. A comparison with
// kTransparent therefore cannot tell missing decor from a transparent fill.
Color decor_fill(const El& e) {
  return e.decor ? (*e.decor)->fill_color : kTransparent;
}

// One row of expected looks. A border colour counts even where it is transparent, and for icons
// the weight is not compared.
struct ButtonLook {
  std::string_view kind;
  std::function<El()> build;
  float width;  // 0: from the content
  float height;
  float padding;
  Color fill;
  float border_width;
  Color border;
  Color hover;
  Color press;
  std::string_view content_key;  // "-": the icon
  float content_size;
  float weight;
  Color ink;
};

TEST(Buttons, TheFiveKindsDifferOnlyInTheirTable) {
  const AppPalette& p = kDark;
  const float hair = 0.5f;
  // Most kinds share the palette's hover and press colours. The danger button instead deepens its
  // own colour, from 0.14 at rest to 0.22 under the pointer and 0.30 when pressed. The builders
  // capture the palette by reference, so they must not outlive this test.
  const ButtonLook looks[] = {
      {"button", [&] { return button_face::text(p, "b", "Save", false); }, 0, 28, 14,
       p[Swatch::control], 0, kTransparent, p[Swatch::hover], p[Swatch::press], "label", 12, 500,
       p[Swatch::text]},
      {"primary button", [&] { return button_face::text(p, "b", "Save", true); }, 0, 28, 14,
       p[Swatch::accent], 0, kTransparent, p[Swatch::hover], p[Swatch::press], "label", 12, 500,
       p[Swatch::on_accent]},
      {"danger_button", [&] { return button_face::danger(p, "b", "Yes"); }, 0, 28, 14,
       p.with_alpha(Swatch::danger, 0.14f), hair, p.with_alpha(Swatch::danger, 0.32f),
       p.with_alpha(Swatch::danger, 0.22f), p.with_alpha(Swatch::danger, 0.30f), "label", 12, 500,
       p[Swatch::danger]},
      {"glyph_button", [&] { return button_face::glyph(p, "b", "×", "Close", false); }, 24, 24, 0,
       kTransparent, hair, kTransparent, p[Swatch::hover], p[Swatch::press], "glyph", 15, 400,
       p[Swatch::text_muted]},
      {"accent glyph_button", [&] { return button_face::glyph(p, "b", "+", "Add", true); }, 24, 24,
       0, p.with_alpha(Swatch::accent, 0.14f), hair, p.with_alpha(Swatch::accent, 0.32f),
       p[Swatch::hover], p[Swatch::press], "glyph", 16, 400, p[Swatch::accent]},
      {"icon_button", [&] { return button_face::icon(p, "b", icons::kBack, "Back", false); }, 32,
       32, 0, p[Swatch::control], 0, kTransparent, p[Swatch::hover], p[Swatch::press], "-", 16, 0,
       p[Swatch::text]},
      {"primary icon_button", [&] { return button_face::icon(p, "b", icons::kPlay, "Play", true); },
       32, 32, 0, p[Swatch::accent], 0, kTransparent, p[Swatch::hover], p[Swatch::press], "-", 16,
       0, p[Swatch::on_accent]},
      {"small_icon_button",
       [&] { return button_face::small_icon(p, "b", icons::kDots, "Options"); }, 24, 24, 0,
       kTransparent, 0, kTransparent, p[Swatch::hover], p[Swatch::press], "-", 18, 0,
       p[Swatch::text_muted]},
  };
  for (const ButtonLook& look : looks) {
    SCOPED_TRACE(look.kind);
    El e = look.build();
    EXPECT_EQ(e.key_text, "b");
    EXPECT_EQ(e.role_name(), "button");
    EXPECT_EQ(e.style.height, look.height);
    // A width of 0 in the table means the text decides the width, which leaves no fixed number to
    // compare.
    if (look.width > 0) {
      EXPECT_EQ(e.style.width, look.width);
    }
    EXPECT_EQ(e.style.padding_left, look.padding);
    EXPECT_EQ(e.style.padding_right, look.padding);
    EXPECT_EQ(e.corner_radius, 8.0f);
    ASSERT_TRUE(e.decor);
    EXPECT_EQ(decor_fill(e), look.fill);
    EXPECT_EQ((*e.decor)->border_width, look.border_width);
    EXPECT_EQ((*e.decor)->border_color, look.border);
    EXPECT_EQ((*e.decor)->hover_fill, look.hover);
    EXPECT_EQ((*e.decor)->press_fill, look.press);
    ASSERT_EQ(e.children_list.size(), 1u);
    const El& content = e.children_list[0];
    ASSERT_TRUE(content.semantics);
    // The button itself carries the role, so its text or icon is marked decorative; otherwise
    // assistive tools could meet the same control twice.
    EXPECT_TRUE((*content.semantics)->decorative);
    // An icon is coloured through its tint and has no key, while text carries its colour, size and
    // weight in its style. The same ink column serves both.
    if (look.content_key == "-") {
      EXPECT_FALSE(content.key_text);
      EXPECT_EQ(content.role_name(), "icon");
      EXPECT_EQ(content.style.width, look.content_size);
      EXPECT_EQ((*content.visual)->tint, look.ink);
    } else {
      EXPECT_EQ(content.key_text, look.content_key);
      EXPECT_EQ((*content.text)->style.size, look.content_size);
      EXPECT_EQ((*content.text)->style.weight, look.weight);
      EXPECT_EQ((*content.text)->color, look.ink);
    }
  }
}

// GoogleTest builds a new fixture object for each test, so a change one test makes to state is not
// seen by the next.
class WidgetsTest : public app_testing::AppTest {
 protected:
  AppState state = offline();
};

TEST_F(WidgetsTest, APressRunsTheActionWithTheState) {
  // The lambda captures nothing, so the notice can appear only if press hands this state through
  // to the action.
  El e = button(kDark, "refresh", "", false, [](AppState& s) { s.show_notice("pressed"); });
  EXPECT_EQ((*e.semantics)->label, "");
  EXPECT_EQ((*e.children_list[0].text)->text, "");
  EXPECT_EQ(e.style.height, 28.0f);
  app_testing::press(e, state);
  EXPECT_EQ(state.notice, (Notice{"pressed", false}));
}

// A disabled button has no handlers at all, so there is nothing a press could run. It keeps the
// primary button's colours at lower strength, and its transparent hover fill means the pointer
// does not change its look.
TEST_F(WidgetsTest, ADisabledButtonTakesNoPressAndNoFocus) {
  El e = disabled_button(kDark, "add-confirm", "Add");
  EXPECT_TRUE((*e.semantics)->disabled);
  EXPECT_FALSE(e.handlers);
  EXPECT_EQ(decor_fill(e), kDark.with_alpha(Swatch::accent, 0.28f));
  EXPECT_EQ((*e.decor)->hover_fill, kTransparent);
  EXPECT_EQ((*e.children_list[0].text)->color, kDark.with_alpha(Swatch::on_accent, 0.55f));
}

TEST(AppIcons, TenNamedIconsOfSixteenUnits) {
  std::vector<std::string_view> names;
  for (const tarn::icon::IconSource* icon : icons::all()) {
    names.push_back(icon->name);
    EXPECT_EQ(icon->view_size, 16.0f);
    // The drawing must use currentColor to take the tint a button gives it; a fixed colour would
    // ignore the button's ink.
    EXPECT_NE(icon->svg.find("currentColor"), std::string_view::npos) << icon->name;
  }
  // The comparison covers order as well as names, so adding or moving an icon in the list means
  // changing this one too.
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "app-chevron-left", "app-chevron-right", "app-back", "app-play", "app-pause",
                       "app-forward", "app-volume", "app-volume-off", "app-share", "app-dots"}));
}

TEST(Slider, StepsMoveFiveAndStopAtTheEnds) {
  struct Case {
    std::uint32_t value;
    std::int32_t steps;
    std::uint32_t next;
  };
  // Each step is worth 5 and the result is held within 0 to 100: 98 + 5 stops at 100 and 40 - 10
  // gives 30. 3 - 5 must end at 0 and not wrap round as an unsigned number. A value already above
  // the range, such as 120, comes back to 100 even when stepping up.
  for (Case c : {Case{50, 1, 55}, Case{98, 1, 100}, Case{3, -1, 0}, Case{120, 1, 100},
                 Case{0, -4, 0}, Case{40, -2, 30}}) {
    EXPECT_EQ(slider_step_value(c.value, c.steps), c.next) << c.value << " " << c.steps;
  }
}

// A 180-point slider: the knob travels 162 points, its centre at 9 + 162 f.
TEST(Slider, PressesAwayFromTheKnobJumpAndOnItKeepTheGrab) {
  // An empty value means that this step of the drag reports no change, which is not the same as
  // reporting the old value again.
  struct Step {
    tarn::DragRecord::Phase phase;
    float x;
    std::optional<std::uint32_t> value;
  };
  struct Case {
    std::string_view what;
    std::uint32_t built_with;
    std::vector<Step> steps;
  };
  using tarn::DragRecord;
  // At 50 the knob's centre is at 9 + 81 = 90. A press at 95 grabs it 5 to the right, so moving to
  // 111.2 puts the centre at 106.2, and (106.2 - 9) / 162 = 60%. At 0 the knob is far from a press
  // at 90, so the value jumps to (90 - 9) / 162 = 50%. Places beyond the ends are held to 0 and
  // 100.
  const Case cases[] = {
      {"jump to the pressed place",
       0,
       {{DragRecord::kStart, 90.0f, 50}, {DragRecord::kUp, 90.0f, {}}}},
      {"grab the knob 5 to its right",
       50,
       {{DragRecord::kStart, 95.0f, {}}, {DragRecord::kMove, 111.2f, 60}}},
      {"11 from the centre still grabs", 50, {{DragRecord::kStart, 101.0f, {}}}},
      {"beyond either end",
       50,
       {{DragRecord::kStart, 90.0f, {}},
        {DragRecord::kMove, 400.0f, 100},
        {DragRecord::kMove, -50.0f, 0}}},
      {"a jump keeps no grab",
       0,
       {{DragRecord::kStart, 170.0f, 99}, {DragRecord::kMove, 171.0f, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One record serves all steps of a case, because what the start decided has to reach the
    // moves. Without the grab, x = 111.2 would give 63 and not 60. Each case gets a new record, so
    // no grab carries over.
    DragRecord drag;
    for (const Step& s : c.steps) {
      drag.phase = s.phase;
      drag.position = {s.x, 11.0f};
      EXPECT_EQ(slider_drag_value(180.0f, c.built_with, drag), s.value) << s.x;
    }
  }
}

// The knob, the fill and the accessible number stop at the slider's maximum of 100, while both
// texts still show the stored 120%. The full fill is 9 + 162 = 171 points wide.
TEST(Slider, OverAHundredTheKnobStopsAndTheTextsDoNot) {
  El control = slider_face(kDark, "game-volume", "Game volume", 120, 180.0f);
  // The outer element takes the key with a suffix; the plain key belongs to the bar inside it,
  // which has the slider role.
  EXPECT_EQ(control.key_text, "game-volume-control");
  const El& bar = control.children_list[0];
  EXPECT_EQ(bar.key_text, "game-volume");
  EXPECT_EQ(bar.role_name(), "slider");
  const tarn::A11yValue& value = *(*bar.semantics)->a11y_value;
  EXPECT_EQ(value.value, 100.0);
  EXPECT_EQ(value.max, 100.0);
  EXPECT_EQ(value.step, 5.0);
  EXPECT_EQ(value.value_text, "120%");
  EXPECT_EQ((*control.children_list[1].text)->text, "120%");
  ASSERT_EQ(bar.children_list.size(), 3u);
  EXPECT_EQ(bar.children_list[1].style.width, 171.0f);  // the fill ends under the knob's centre
  EXPECT_EQ(bar.children_list[2].key_text, "knob");
}

TEST_F(WidgetsTest, TheSliderHandsTheNewValueToItsActions) {
  std::vector<std::uint32_t> stored;
  // The second action adds 1000 so that the stored numbers show which of the two ran. The step
  // calls only the first, with 50 + 5. The press at x = 0 calls only the second, with 0, which
  // gives 1000.
  El control = slider(
      kDark, "mic-volume", "Microphone volume", 50, 180.0f,
      [&](AppState&, std::uint32_t v) { stored.push_back(v); },
      [&](AppState&, std::uint32_t v) { stored.push_back(1000 + v); });
  const El& bar = control.children_list[0];
  app_testing::step(bar, state, 1);
  tarn::DragRecord d{tarn::DragRecord::kStart, {0.0f, 0.0f}, 0.0f, {}};
  app_testing::drag(bar, state, d);
  EXPECT_EQ(stored, (std::vector<std::uint32_t>{55, 1000}));
}

TEST(ScrollThumb, LengthAndPlaceFollowTheVisibleShare) {
  struct Case {
    std::string_view what;
    tarn::Rect bounds;
    tarn::ScrollMetrics metrics;
    tarn::Rect thumb;
  };
  // The thumb's length is the visible share of the track: 400 × 400 / 4000 = 40. Its free travel
  // is then 360, so at the largest offset it starts at 100 + 360 = 460. The length is at least 28
  // but not more than the track, so a 20-point list gets a 20-point thumb. A largest offset of
  // half a point still counts as content that fits, and gives an empty rectangle.
  const Case cases[] = {
      {"400 of 4000 at the top",
       {0, 100, 600, 400},
       {.offset_y = 0, .max_offset_y = 3600, .height = 400},
       {588, 100, 10, 40}},
      {"400 of 4000 at the end",
       {0, 100, 600, 400},
       {.offset_y = 3600, .max_offset_y = 3600, .height = 400},
       {588, 460, 10, 40}},
      {"past the end",
       {0, 0, 600, 400},
       {.offset_y = 9000, .max_offset_y = 3600, .height = 400},
       {588, 360, 10, 40}},
      {"at least 28",
       {0, 0, 600, 400},
       {.offset_y = 0, .max_offset_y = 40000, .height = 400},
       {588, 0, 10, 28}},
      {"content that fits", {0, 0, 600, 400}, {.max_offset_y = 0.5f, .height = 400}, {}},
      {"before the first scroll report", {0, 0, 600, 400}, {}, {}},
      {"no bounds yet", {}, {.max_offset_y = 3600, .height = 400}, {}},
      {"shorter than the least thumb",
       {0, 0, 600, 20},
       {.offset_y = 0, .max_offset_y = 100, .height = 20},
       {588, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(thumb_rect(c.bounds, c.metrics), c.thumb);
  }
}

// The layout and scroll handlers each supply one half of what the thumb needs: the bounds and the
// metrics. Both write to the shared ScrollBarState, and the thumb's place stays empty until both
// have reported.
TEST_F(WidgetsTest, TheScrollerKeepsTheThumbCellAndTheThumbDragScrolls) {
  ScrollBarState bar;
  El list = scroller(bar, "list-scroller", El{});
  EXPECT_EQ(list.key_text, "list-scroller");
  tarn::HandlerCx cx;
  (**(*list.handlers)->on_layout_tx)(tarn::StatesView::of(state), tarn::Rect{0, 100, 600, 400}, cx);
  EXPECT_EQ(bar.thumb.get(), tarn::Rect{}) << "no scroll report yet";
  (**(*list.handlers)->on_scroll_metrics)(
      tarn::ScrollMetrics{.offset_y = 0, .max_offset_y = 3600, .height = 400});
  EXPECT_EQ(bar.thumb.get(), (tarn::Rect{588, 100, 10, 40}));

  El thumb = scroll_thumb(bar, kDark, "scroll-thumb", "list-scroller");
  EXPECT_EQ((*thumb.semantics)->live_bindings.at(0).kind, 4);
  // The drag reads window points: the point inside the thumb moves with it.
  tarn::DragRecord d{tarn::DragRecord::kStart, {2.0f, 20.0f}, 0.0f, {590.0f, 120.0f}};
  // The drag starts at window y = 120 while the thumb's top is at 100. The moves below are
  // measured from this start, not from one another.
  app_testing::drag(thumb, state, d);
  // The whole free track (360) moves the content by the largest offset, and
  // further keeps it at the end.
  for (auto [y, offset] : {std::pair{300.0f, 1800.0f}, std::pair{480.0f, 3600.0f},
                           std::pair{900.0f, 3600.0f}, std::pair{0.0f, 0.0f}}) {
    // The offset is (y - 120) / 360 × 3600, held between 0 and 3600: y = 300 gives 1800 and 480
    // gives 3600. 900 stays at the end, and 0 would be negative, so it gives 0.
    d.phase = tarn::DragRecord::kMove;
    d.window.y = y;
    tarn::HandlerCx moved = app_testing::drag(thumb, state, d);
    ASSERT_EQ(moved.scroll_to_requests.size(), 1u);
    // The request finds the list by its key, so the name given to scroll_thumb must match the one
    // given to scroller.
    EXPECT_EQ(moved.scroll_to_requests[0].name, "list-scroller");
    EXPECT_EQ(moved.scroll_to_requests[0].x, 0.0f);
    EXPECT_EQ(moved.scroll_to_requests[0].y, offset) << y;
  }
  *bar.metrics = tarn::ScrollMetrics{.max_offset_y = 0.5f, .height = 400};
  // The thumb element was built before the metrics changed, yet its handler follows the new ones.
  // It reads the shared state at the time of the drag and not a copy made when it was built.
  d.phase = tarn::DragRecord::kMove;
  EXPECT_TRUE(app_testing::drag(thumb, state, d).scroll_to_requests.empty())
      << "a list that cannot scroll ignores drags";
}

TEST(PortraitBadge, ColoursComeFromTheNamesHash) {
  EXPECT_EQ(fnv1a_32(""), 2166136261u);
  // This is the standard 32-bit FNV-1a result for "a". The hash picks the colour of a name, so
  // another hash function would recolour the badges.
  EXPECT_EQ(fnv1a_32("a"), 0xE40C292Cu);
  BadgeColors ahri = badge_colors(kDark, std::string("Ahri"));
  BadgeColors again = badge_colors(kDark, std::string("Ahri"));
  EXPECT_EQ(ahri.fill, again.fill);
  EXPECT_EQ(ahri.light, again.light);
  EXPECT_NE(ahri.fill, badge_colors(kDark, std::string("Garen")).fill);
  // L 0.36 is a dark colour, L 0.94 a light one, both opaque.
  EXPECT_LT(ahri.fill.r + ahri.fill.g + ahri.fill.b, 0.5f);
  EXPECT_GT(ahri.light.r + ahri.light.g + ahri.light.b, 2.2f);
  EXPECT_EQ(ahri.fill.a, 1.0f);
  // Two names of one hue share their colours.
  std::string a = "Ahri", b;
  // Tries n0, n1, n2 and so on until a name's hash leaves the same remainder modulo 360 as Ahri's,
  // which is what gives two names one hue. The loop ends as soon as b is filled.
  for (int i = 0; b.empty(); ++i) {
    std::string candidate = "n" + std::to_string(i);
    if (fnv1a_32(candidate) % 360 == fnv1a_32(a) % 360) b = candidate;
  }
  EXPECT_EQ(badge_colors(kDark, b).fill, ahri.fill);
  for (const std::optional<std::string>& none :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    // Without a name there is nothing to hash, so the badge falls back to neutral palette colours.
    BadgeColors c = badge_colors(kDark, none);
    EXPECT_EQ(c.fill, kDark[Swatch::control]);
    EXPECT_EQ(c.light, kDark[Swatch::text_muted]);
  }
}

TEST(PortraitBadge, InitialsAndProcessInitials) {
  struct Case {
    std::string_view text;
    std::string initials;
  };
  // The first letters of at most two words are used, so "Dr. Mundo Jr" gives DM. An apostrophe
  // separates words as a space does, and letters keep their case: vel'koz gives vk. The Greek name
  // checks that whole characters are taken, since each of its letters is more than one byte in
  // UTF-8. Text without a letter gives a question mark.
  for (const Case& c : {Case{"Miss Fortune", "MF"}, Case{"Kai'Sa", "KS"}, Case{"Ahri", "A"},
                        Case{"Dr. Mundo Jr", "DM"}, Case{"...", "?"}, Case{"", "?"},
                        Case{"Ελένη Άννα", "ΕΆ"}, Case{"vel'koz", "vk"}}) {
    EXPECT_EQ(badge_initials(c.text), c.initials) << c.text;
  }
  // Unlike badge initials, a process initial is raised to upper case, but é stays as it is, so
  // this does not reach every letter. A digit is accepted as an initial.
  for (const Case& c : {Case{"discord.exe", "D"}, Case{"Zoom", "Z"}, Case{"", "?"},
                        Case{"éclair", "é"}, Case{"7zip", "7"}}) {
    EXPECT_EQ(process_initial(c.text), c.initials) << c.text;
  }
}

TEST_F(WidgetsTest, ABadgeWithoutANameShowsAQuestionMark) {
  // The corner and the text grow with the badge: at 52 points the radius is 7.28 and the text size
  // 17.16.
  El badge = portrait_badge(state, kDark, std::nullopt, 52.0f);
  EXPECT_EQ(badge.key_text, "portrait");
  EXPECT_EQ(badge.corner_radius, 0.14f * 52.0f);
  EXPECT_EQ(decor_fill(badge), kDark[Swatch::control]);
  EXPECT_EQ((*badge.decor)->border_color, kDark.with_alpha(Swatch::text_muted, 0.18f));
  EXPECT_EQ((*badge.children_list[0].text)->text, "?");
  EXPECT_EQ((*badge.children_list[0].text)->style.size, 0.33f * 52.0f);
}

TEST_F(WidgetsTest, SwitchRowsAndTabsCarryTheirState) {
  // The row shows the value passed in, here true, while the press acts on the state. The two are
  // separate, so state.autostart can still be false before the press and true after it.
  El row = switch_row(kDark, "autostart", "Launch Morvex at startup", true,
                      [](AppState& s) { s.autostart = !s.autostart; });
  EXPECT_EQ(row.role_name(), "switch");
  EXPECT_EQ((*row.semantics)->label, "Launch Morvex at startup");
  EXPECT_TRUE((*(*row.semantics)->behaviour)->selected);
  const El& track = row.children_list[1];
  EXPECT_EQ(track.key_text, "autostart-switch");
  // The whole row is the switch for assistive tools, so the drawn track inside it is only
  // decoration.
  EXPECT_TRUE((*track.semantics)->decorative);
  EXPECT_EQ(track.children_list[0].key_text, "knob");
  app_testing::press(row, state);
  EXPECT_TRUE(state.autostart);

  for (bool selected : {false, true}) {
    El t = tab(kDark, "ARAM", "ARAM", selected, 3,
               [](AppState& s, std::uint8_t v) { s.history_filter = v; });
    EXPECT_EQ(t.role_name(), "tab");
    EXPECT_EQ(decor_fill(t), selected ? kDark.with_alpha(Swatch::accent, 0.22f) : kTransparent);
    EXPECT_EQ((*t.decor)->hover_fill, kDark[Swatch::hover]);
    EXPECT_EQ((*t.decor)->press_fill, kDark[Swatch::press]);
    EXPECT_EQ((*t.children_list[0].text)->color,
              kDark[selected ? Swatch::accent : Swatch::text_muted]);
    app_testing::press(t, state);
    EXPECT_EQ(state.history_filter, 3);
    // The filter is put back so that the second pass proves its own press. With 3 still in place,
    // a tab that did nothing would pass.
    state.history_filter = kAllQueues;
  }
}

TEST(Card, RowsWithSeparatorsBetweenThem) {
  struct Case {
    std::optional<std::string_view> title;
    std::size_t rows;
    std::vector<std::string> card_keys;
  };
  // Separators stand only between rows, so three rows have two, and one row or none has no
  // separator at all.
  const Case cases[] = {
      {std::nullopt, 0, {}},
      {"Files", 1, {"r0"}},
      {"Files", 3, {"r0", "sep0", "r1", "sep1", "r2"}},
  };
  for (const Case& c : cases) {
    std::vector<El> rows;
    for (std::size_t i = 0; i < c.rows; ++i)
      rows.push_back(El{}.key("r" + std::to_string(i)));
    El wrapper = card(kDark, c.title, std::nullopt, std::move(rows));
    // A title adds one child in front of the box, which is why the box is taken from the back of
    // the list.
    ASSERT_EQ(wrapper.children_list.size(), c.title ? 2u : 1u);
    const El& box = wrapper.children_list.back();
    EXPECT_EQ(box.key_text, "card");
    EXPECT_EQ(app_testing::child_keys(box), c.card_keys);
    for (const El& e : box.children_list) {
      if (!e.key_text->starts_with("sep")) continue;
      EXPECT_EQ(e.style.height, kDark.hairline);
      EXPECT_EQ(decor_fill(e), kDark[Swatch::divider]);
    }
  }
}

TEST_F(WidgetsTest, AFieldsBorderFollowsItsFocus) {
  tarn::EditBuffer buffer("{date}_{time}");
  // This tells the field where in the state its edits belong. The field is drawn from the local
  // buffer, and nothing is typed in this test, so the state's own buffer plays no part in the
  // result.
  auto access = [](AppState& s) -> tarn::EditBuffer& {
    return s.settings_form.naming_pattern.make_mut();
  };
  auto changed = [](AppState&) {};
  // The focus is read from the buffer each time the field is built. The last pass goes back to
  // false to show that the accent border goes away again. Only the colour changes; the border
  // stays one hairline wide.
  for (bool focused : {false, true, false}) {
    buffer.focused = focused;
    El field = framed_text_field(kDark, "naming", "File name pattern", 220.0f, tarn::TextAlign::End,
                                 buffer, access, changed);
    EXPECT_EQ(field.style.width, 220.0f);
    EXPECT_EQ((*field.decor)->border_width, kDark.hairline);
    EXPECT_EQ((*field.decor)->border_color,
              focused ? kDark.with_alpha(Swatch::accent, 0.7f) : kDark[Swatch::border]);
    const El& input = field.children_list.at(0);
    EXPECT_EQ(input.key_text, "input");
    EXPECT_EQ((*input.text)->align, tarn::TextAlign::End);
    EXPECT_EQ((*input.semantics)->label, "File name pattern");
    ASSERT_TRUE((*input.semantics)->edit_field);
    EXPECT_TRUE((*input.semantics)->edit_field->buffer);
  }
}

// A settings field is one line: a long pattern scrolls sideways under the
// caret instead of wrapping inside the 28-point frame.
TEST_F(WidgetsTest, AFramedFieldIsSingleLine) {
  tarn::EditBuffer buffer("{date}_{time}_{game}_{map}_{score}_{opponent}");
  auto access = [](AppState& s) -> tarn::EditBuffer& {
    return s.settings_form.naming_pattern.make_mut();
  };
  El field = framed_text_field(kDark, "naming", "File name pattern", 220.0f, tarn::TextAlign::End,
                               buffer, access, [](AppState&) {});
  const El& input = field.children_list.at(0);
  ASSERT_TRUE((*input.semantics)->edit_field);
  // Being single-line is recorded in three places that have to agree: the edit field, the buffer
  // it displays and the wrapping of the text. If one of them differed, the shown text and the
  // caret could follow different line breaks.
  const tarn::EditField& edit = *(*input.semantics)->edit_field;
  EXPECT_EQ(edit.single_line_display, 1);
  EXPECT_EQ(edit.display_buffer.line_mode, tarn::LineMode::SingleLine);
  EXPECT_EQ((*input.text)->wrap, 0);
}

TEST_F(WidgetsTest, RowsAndProcessPills) {
  El row = two_line_row(kDark, "poll-interval", "Poll interval", "How often, in ms", El{}.key("c"));
  EXPECT_EQ(row.style.height, 52.0f);
  EXPECT_EQ(app_testing::child_keys(row), (std::vector<std::string>{"labels", "c"}));
  EXPECT_EQ(app_testing::child_keys(row.children_list[0]),
            (std::vector<std::string>{"label", "subtitle"}));
  for (bool running : {true, false}) {
    El pill = process_status(kDark, running, 88.0f);
    // One colour serves the whole pill, and its background is the same colour at 0.12.
    Color c = kDark[running ? Swatch::success : Swatch::text_muted];
    EXPECT_EQ(decor_fill(pill), with_alpha(c, 0.12f));
    EXPECT_EQ((*pill.children_list[1].text)->text, running ? "Running" : "Not found");
  }
  El icon = process_icon(state, kDark, "discord.exe", 24.0f);
  // The radius is 22% of the size but at least 2 points, a limit that matters only for icons
  // smaller than about 9 points. At 24 points it is 5.28.
  EXPECT_EQ(icon.corner_radius, std::max(0.22f * 24.0f, 2.0f));
  EXPECT_EQ((*icon.children_list[0].text)->text, "D");
}

// A source's program shows its own icon once the image cache has read its
// desktop entry and the theme's picture; a program whose entry names no
// icon, or one with no known file, keeps its initial.
TEST_F(WidgetsTest, AProcessShowsTheIconItsDesktopEntryNames) {
  namespace fs = std::filesystem;
  testing::TempFolder folder;
  const fs::path data = folder.path() / "data";
  // Writes a small program file and a desktop entry whose Exec line points to it. The path is
  // quoted and followed by %U, so matching an entry to a program has to cope with both.
  const auto program = [&](const std::string& name, std::string_view icon_line) {
    const fs::path file = folder.path() / "bin" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications" / (name + ".desktop"))
        << "[Desktop Entry]\nExec=\"" << file.string() << "\" %U\n"
        << icon_line;
    return file;
  };
  const fs::path voice = program("voice", "Icon=voice-icon\n");
  const fs::path plain = program("plain", "");
  // The picture lies where the hicolor theme keeps 48-pixel application icons, and its file name
  // matches the Icon line of the voice entry.
  fs::create_directories(data / "icons/hicolor/48x48/apps");
  ASSERT_TRUE(tarn::write_png_file(
      tarn::RgbaImage{48, 48, false, std::vector<std::uint8_t>(48 * 48 * 4, 200)},
      data / "icons/hicolor/48x48/apps/voice-icon.png"));
  // Both variables are redirected before the first lookup, the second to a folder that does not
  // exist. Entries and icons installed on the machine then cannot answer in place of the ones made
  // here.
  testing::ScopedEnv data_home("XDG_DATA_HOME", data.string());
  testing::ScopedEnv data_dirs("XDG_DATA_DIRS", (folder.path() / "none").string());
  // The cache gets a callback that does nothing, so the test has to poll for the answer below.
  state.image_cache = std::make_shared<tarn::ImageCache>([] {});

  struct Case {
    std::string process;
    std::optional<fs::path> path;
    bool icon;
  };
  // The three cases are a program whose entry names an icon, one whose entry names none, and a
  // process whose path is not known.
  const Case cases[] = {
      {"voice", voice, true}, {"plain", plain, false}, {"gone", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    state.running_processes = {
        {c.process, ScanHit{c.path ? std::optional(c.path->string()) : std::nullopt, true}}};
    // The first frame asks the cache and holds its answer for the next.
    const El first = process_icon(state, kDark, c.process, 24.0f);
    if (c.path) {
      // The probe asks with the same path, size and scale as the icon, so that it follows the same
      // cached picture. With another size or scale it might settle at a different moment.
      const tarn::CachedImage probe =
          tarn::load_app_icon_image(*state.image_cache, *c.path, 24.0f, kDark.scale);
      // The entry settles a moment before its picture is published.
      const auto answered = [&] {
        // Either outcome ends the wait: an error, as for a program without an icon, or a picture
        // that has a width.
        return probe.entry->error() || probe.image.pixel_size().first > 0;
      };
      // Waits at most 2000 × 5 ms, about ten seconds, and then fails at the assertion below
      // instead of hanging.
      for (int i = 0; i < 2000 && !answered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(answered());
    }
    // The second build sees the settled answer. A picture stands alone on a transparent
    // background, while an initial sits on the control colour.
    const El icon = process_icon(state, kDark, c.process, 24.0f);
    EXPECT_EQ(app_testing::child_keys(icon),
              c.icon ? std::vector<std::string>{} : std::vector<std::string>{"initial"});
    EXPECT_EQ(decor_fill(icon), c.icon ? kTransparent : kDark[Swatch::control]);
    const bool holds_image = icon.visual && (*icon.visual)->image;
    // An image is held whenever the path is known, even for "plain", which shows its initial. It
    // therefore cannot be used to tell whether an icon was found.
    EXPECT_EQ(holds_image, c.path.has_value());
  }
}

TEST_F(WidgetsTest, ModalLayersDimTheWindowByTheme) {
  for (std::uint8_t theme : {0, 1}) {
    AppPalette p = AppPalette::make(theme);
    std::vector<El> overlays;
    push_modal(p, "delete",
               dialog(p, "delete-dialog", "Delete this recording", 380.0f,
                      [](AppState& s) { s.pending_history_delete.reset(); }),
               overlays);
    // The order matters: the scrim comes first and the layer with the dialog follows it, so the
    // dialog is drawn above the dimming.
    ASSERT_EQ(app_testing::child_keys(El{}.children(std::move(overlays))),
              (std::vector<std::string>{"delete-scrim", "delete-layer"}));
  }
  std::vector<El> overlays;
  push_modal(AppPalette::make(0), "delete", El{}.key("d"), overlays);
  EXPECT_EQ(decor_fill(overlays[0]), (Color{0, 0, 0, 0.28f}));
  EXPECT_TRUE((*overlays[0].semantics)->decorative);
  // The scrim only dims the window. It has no handlers, so it cannot close the dialog by itself.
  EXPECT_FALSE(overlays[0].handlers);
  // Each call appends two elements and keeps the earlier ones, so the second scrim is at index 2.
  // Theme 1 dims more strongly, with 0.55 against 0.28.
  push_modal(AppPalette::make(1), "delete", El{}.key("d"), overlays);
  EXPECT_EQ(decor_fill(overlays[2]), (Color{0, 0, 0, 0.55f}));
}

}  // namespace
}  // namespace morvex
