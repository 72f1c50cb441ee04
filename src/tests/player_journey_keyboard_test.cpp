// A player's journeys with the keyboard and the pointer's looks: where
// focus is, what the pointer is over, in a desktop session of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/palette.h"
#include "src/screens/history_actions.h"
#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "tarn/runtime/focus/focus_queries.h"

namespace morvex::app_testing {
namespace {

// The pixels of the ring's colour a picture shows where the same window
// with nothing focused does not, and the box around them.
struct RingSeen {
  std::size_t pixels = 0;
  std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
  friend bool operator==(const RingSeen&, const RingSeen&) = default;
};

RingSeen ring_in(const tarn::RgbaImage& shot, const tarn::RgbaImage& unfocused, const Rgb& ring) {
  RingSeen seen;
  if (shot.width != unfocused.width || shot.height != unfocused.height) return seen;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const Rgb got = pixel_at(shot, x, y);
      if (!near(got, ring, 2) || near(pixel_at(unfocused, x, y), got, 2)) continue;
      ++seen.pixels;
      seen.left = std::min(seen.left, x);
      seen.top = std::min(seen.top, y);
      seen.right = std::max(seen.right, x + 1);
      seen.bottom = std::max(seen.bottom, y + 1);
    }
  }
  return seen;
}

std::string describe(const RingSeen& r) {
  return std::to_string(r.pixels) + " ring pixels in (" + std::to_string(r.left) + ", " +
         std::to_string(r.top) + ") to (" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

std::string describe(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ")";
}

// The key path of the focusable element of the in-process copy whose box,
// grown by the ring's reach, is the ring seen; none when no element's is.
// The next card's shadow falls over a card's lower edge (History's list)
// or its right edge (the Clips grid), so the ring's bottom or right rows
// may read darker than the ring's colour.
bool ring_hugs(const tarn::Rect& r, const RingSeen& ring) {
  constexpr float kReach = 4.0f;
  const auto close = [](float want, std::uint32_t got, float slack) {
    return std::abs(want - static_cast<float>(got)) <= slack;
  };
  return close(r.x - kReach, ring.left, 1.5f) && close(r.y - kReach, ring.top, 1.5f) &&
         close(r.x + r.width + kReach, ring.right, 1.5f + kReach + 2.0f) &&
         close(r.y + r.height + kReach, ring.bottom, 1.5f + kReach + 2.0f);
}

std::optional<std::string> ringed_element(const tarn::Runtime& rt, const RingSeen& ring) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i) {
    if (tarn::is_focusable(rt.tree.nodes, i) && ring_hugs(rt.paint.painted[i].rect, ring))
      return std::string(rt.tree.nodes[i].path.view());
  }
  return std::nullopt;
}

// Whether a picture shows a ring along `box`'s edge that the same screen
// with nothing focused lacks: along each of the four edges, from a little
// outside to a little inside, the pixels of at least half its length
// changed.
bool ringed_along_edges(const tarn::RgbaImage& shot, const tarn::RgbaImage& unfocused,
                        const tarn::Rect& box) {
  if (shot.width != unfocused.width || shot.height != unfocused.height) return false;
  constexpr float kOut = 8.0f;
  constexpr float kIn = 7.0f;
  constexpr float kBand = kOut + kIn;
  const float right = box.x + box.width;
  const float bottom = box.y + box.height;
  const tarn::Rect bands[] = {{box.x + kIn, box.y - kOut, box.width - 2 * kIn, kBand},
                              {box.x + kIn, bottom - kIn, box.width - 2 * kIn, kBand},
                              {box.x - kOut, box.y + kIn, kBand, box.height - 2 * kIn},
                              {right - kIn, box.y + kIn, kBand, box.height - 2 * kIn}};
  std::size_t edges = 0;
  for (const tarn::Rect& band : bands) {
    const auto x0 = static_cast<std::uint32_t>(std::max(band.x, 0.0f));
    const auto y0 = static_cast<std::uint32_t>(std::max(band.y, 0.0f));
    const auto x1 =
        std::min(static_cast<std::uint32_t>(std::max(band.x + band.width, 0.0f)), shot.width);
    const auto y1 =
        std::min(static_cast<std::uint32_t>(std::max(band.y + band.height, 0.0f)), shot.height);
    std::size_t differ = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x)
        if (!near(pixel_at(shot, x, y), pixel_at(unfocused, x, y), 30)) ++differ;
    if (differ * 2 >= static_cast<std::size_t>(std::max(band.width, band.height))) ++edges;
  }
  return edges == 4;
}

// The same, over the copy's screen as it stands, laid out afresh.
std::optional<std::string> ringed_element(MorvexJourney& journey, const RingSeen& ring) {
  tarn::testing::SceneRun run(journey.driver->hooks(), window_scene(journey.scale));
  (void)run.settle();
  return ringed_element(run.runtime(), ring);
}

// Where the runtime's last frame drew the element with the focus: the
// node that holds it, not one of its path still fading out.
std::optional<tarn::Rect> focused_box(const tarn::Runtime& rt) {
  const std::optional<std::uint32_t> at =
      tarn::focused_element(rt.tree.nodes, rt.focus_state.focus);
  if (!at || *at >= rt.paint.painted.size()) return std::nullopt;
  return rt.paint.painted[*at].rect;
}

MorvexJourney::Setup demo_scene(const char* scene) {
  MorvexJourney::Setup setup;
  setup.recorder = false;
  setup.args = {"--snap=demo", "--scene", scene};
  return setup;
}

// A picture of the window once two grabs in a row agree: whatever was
// still fading has settled.
std::optional<tarn::RgbaImage> settled_picture(MorvexJourney& journey) {
  std::optional<tarn::RgbaImage> last;
  std::optional<tarn::RgbaImage> settled;
  (void)::testing::journey_wait(*journey.session, "the window settles", [&] {
    auto grabbed = journey.x().grab(journey.window);
    if (!grabbed) return false;
    if (last && picture_differences(*grabbed, *last).empty()) settled = *grabbed;
    last = std::move(*grabbed);
    return settled.has_value();
  });
  return settled;
}

// The player Tabs through History: each press moves a ring of the
// palette's ring colour onto the next control (a filter tab, a game's
// card, a button), hugging that control's box, never the same twice in a
// row; Shift+Tab takes it back to where it was.
TEST(PlayerJourneyKeyboard, TabShowsTheRingAtEachStopOfHistory) {
  MorvexJourney journey;
  journey.start(demo_scene("history"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  // The pointer rests on the status line, where it hovers nothing.
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> unfocused = settled_picture(journey);
  ASSERT_TRUE(unfocused);
  const Rgb ring = shown_bytes(AppPalette::make(1).ring);

  std::vector<RingSeen> stops;
  std::vector<std::string> ringed;
  for (int tab = 1; tab <= 12; ++tab) {
    SCOPED_TRACE("Tab " + std::to_string(tab));
    journey.x().tap_key("Tab");
    RingSeen seen;
    ASSERT_TRUE(::testing::journey_wait(*journey.session, "a ring at the next stop", [&] {
      auto grabbed = journey.x().grab(journey.window);
      if (!grabbed) return false;
      seen = ring_in(*grabbed, *unfocused, ring);
      return seen.pixels >= 40 && (stops.empty() || seen != stops.back()) &&
             ringed_element(journey, seen).has_value();
    })) << describe(seen);
    stops.push_back(seen);
    ringed.push_back(*ringed_element(journey, seen));
  }
  std::string all;
  for (const std::string& path : ringed)
    all += path + "\n";
  EXPECT_NE(all.find("/games/game-0\n"), std::string::npos) << "no game's card took a ring:\n"
                                                            << all;

  journey.x().tap_chord({"Shift_L"}, "Tab");
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the ring back one stop", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && ring_in(*grabbed, *unfocused, ring) == stops[stops.size() - 2];
  })) << all;
}

// The player Tabs on the Clips screen: a clip's card takes the ring whole,
// in the palette's ring colour around the card's rounded box, where the
// card's own clip used to cut it away.
TEST(PlayerJourneyKeyboard, TabShowsTheRingOnAClipsCard) {
  MorvexJourney journey;
  journey.start(demo_scene("clips"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("clips");
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> unfocused = settled_picture(journey);
  ASSERT_TRUE(unfocused);
  const Rgb ring = shown_bytes(AppPalette::make(1).ring);
  std::vector<std::string> ringed;
  bool card = false;
  for (int tab = 1; tab <= 8 && !card; ++tab) {
    SCOPED_TRACE("Tab " + std::to_string(tab));
    journey.x().tap_key("Tab");
    RingSeen seen;
    const bool stop = ::testing::journey_wait(*journey.session, "a ring at the next stop", [&] {
      auto grabbed = journey.x().grab(journey.window);
      if (!grabbed) return false;
      seen = ring_in(*grabbed, *unfocused, ring);
      const std::optional<std::string> path = ringed_element(journey, seen);
      return seen.pixels >= 40 && path && (ringed.empty() || *path != ringed.back());
    });
    ASSERT_TRUE(stop) << describe(seen);
    ringed.push_back(*ringed_element(journey, seen));
    card = ringed.back().ends_with("/clip-0");
  }
  std::string all;
  for (const std::string& path : ringed)
    all += path + "\n";
  EXPECT_TRUE(card) << "no clip's card took a ring:\n" << all;
}

// Tabs until the ring, against `without`, stands on the element whose key
// path ends with `key`; that ring, or none after `most` presses.
std::optional<RingSeen> tab_to(MorvexJourney& journey, const tarn::RgbaImage& without,
                               std::string_view key, int most) {
  const Rgb ring = shown_bytes(AppPalette::make(1).ring);
  RingSeen last;
  for (int tab = 1; tab <= most; ++tab) {
    journey.x().tap_key("Tab");
    RingSeen seen;
    std::optional<std::string> path;
    const bool moved = ::testing::journey_wait(*journey.session, "a ring at the next stop", [&] {
      auto grabbed = journey.x().grab(journey.window);
      if (!grabbed) return false;
      seen = ring_in(*grabbed, without, ring);
      path = ringed_element(journey, seen);
      return seen.pixels >= 40 && seen != last && path.has_value();
    });
    if (!moved) return std::nullopt;
    if (path->ends_with(key)) return seen;
    last = seen;
  }
  return std::nullopt;
}

// Keyboard focus on a game's card lights the card as the pointer's hover
// does, with the pointer resting away from it: a spot of the card's own
// fill, inside its left padding, reads as it does under the pointer, not
// as the resting card's.
TEST(PlayerJourneyKeyboard, AFocusedCardShowsItsHoverWithThePointerAway) {
  MorvexJourney journey;
  journey.start(demo_scene("history"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  const std::optional<tarn::Rect> card = journey.box("/games/game-0", true);
  ASSERT_TRUE(card);
  const auto spot = [&](const tarn::RgbaImage& shot) {
    return pixel_at(
        shot, static_cast<std::uint32_t>(std::lround((card->x + 6) * journey.scale)),
        static_cast<std::uint32_t>(std::lround((card->y + card->height * 0.6f) * journey.scale)));
  };
  journey.point_at(*card);
  const std::optional<tarn::RgbaImage> hovered = settled_picture(journey);
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> resting = settled_picture(journey);
  ASSERT_TRUE(hovered && resting);
  ASSERT_FALSE(near(spot(*hovered), spot(*resting), 2)) << "the spot shows the pointer's hover";

  ASSERT_TRUE(tab_to(journey, *resting, "/games/game-0", 12));
  Rgb seen{};
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the focused card lit",
                                      [&] {
                                        auto grabbed = journey.x().grab(journey.window);
                                        if (!grabbed) return false;
                                        seen = spot(*grabbed);
                                        return near(seen, spot(*hovered), 2);
                                      }))
      << describe(seen) << " against the hovered " << describe(spot(*hovered))
      << " and the resting " << describe(spot(*resting));
}

struct DialogTabs {
  const char* name;
  // How many Tabs the player presses in the dialog.
  int tabs;
};

class PlayerJourneyDialogKeys : public ::testing::TestWithParam<DialogTabs> {};

// The player works a game's delete dialog with the keyboard: Tab to the
// card's menu button, Enter opens the menu and Enter picks Delete; in the
// dialog each Tab rings No or Yes in turn and never leaves it; Escape
// closes the dialog and the ring is back on the menu button, where Space
// opens the menu again.
TEST_P(PlayerJourneyDialogKeys, TheDeleteDialogKeepsTheRingAndEscapeGivesFocusBack) {
  MorvexJourney journey;
  journey.start(demo_scene("history"));
  ASSERT_NE(journey.driver, nullptr);
  AppState& copy = journey.driver->state();
  journey.driver->scene("history");
  ASSERT_FALSE(copy.history.empty());
  const std::string game = copy.history.front().recording_id;
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> unfocused = settled_picture(journey);
  ASSERT_TRUE(unfocused);
  const std::optional<RingSeen> on_menu = tab_to(journey, *unfocused, "/menu-0", 16);
  ASSERT_TRUE(on_menu) << "no Tab stop on the card's menu button";

  journey.x().tap_key("Return");
  open_history_menu(copy, 0, game);
  settle_copy(journey);
  const std::optional<tarn::Rect> item = journey.box("menu-0-item0");
  ASSERT_TRUE(item);
  ASSERT_TRUE(window_shows(journey, "Enter opens the card's menu", journey_region(*item)));
  journey.x().tap_key("Return");
  ask_history_delete(copy, game);
  settle_copy(journey);
  const std::optional<tarn::Rect> dialog = journey.box("delete-dialog");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(window_shows(journey, "Enter on Delete asks", journey_region(*dialog)));
  const std::optional<tarn::RgbaImage> asked = settled_picture(journey);
  ASSERT_TRUE(asked);

  const Rgb ring = shown_bytes(AppPalette::make(1).ring);
  std::string last;
  for (int tab = 1; tab <= GetParam().tabs; ++tab) {
    SCOPED_TRACE("Tab " + std::to_string(tab) + " in the dialog");
    journey.x().tap_key("Tab");
    std::optional<std::string> path;
    RingSeen seen;
    EXPECT_TRUE(::testing::journey_wait(*journey.session, "a ring on the dialog's next button",
                                        [&] {
                                          auto grabbed = journey.x().grab(journey.window);
                                          if (!grabbed) return false;
                                          seen = ring_in(*grabbed, *asked, ring);
                                          path = ringed_element(journey, seen);
                                          return seen.pixels >= 40 && path && *path != last &&
                                                 (path->ends_with("/delete-no") ||
                                                  path->ends_with("/delete-yes"));
                                        }))
        << describe(seen) << " on " << path.value_or("nothing");
    if (path) last = *path;
  }

  journey.x().tap_key("Escape");
  cancel_history_delete(copy);
  settle_copy(journey);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the ring back on the menu button", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && ring_in(*grabbed, *unfocused, ring) == *on_menu;
  }));
  journey.x().tap_key("space");
  open_history_menu(copy, 0, game);
  settle_copy(journey);
  EXPECT_TRUE(window_shows(journey, "Space opens the card's menu", journey_region(*item)));
}

INSTANTIATE_TEST_SUITE_P(Tabs, PlayerJourneyDialogKeys,
                         ::testing::Values(DialogTabs{"NoThenYes", 2}, DialogTabs{"TwiceRound", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SettingsTabCase {
  const char* name;
  // The demo scene that opens Settings on the tab.
  const char* scene;
  // At least this many stops before the ring comes round to the first.
  std::size_t stops;
};

class PlayerJourneySettingsKeys : public ::testing::TestWithParam<SettingsTabCase> {};

// The player Tabs through a whole Settings tab until the ring comes round
// to where it started: at every stop the window shows a ring of the
// palette's ring colour hugging the control that has the focus, as the
// same screen draws it in process, where the screen with nothing focused
// shows none; the stops come in the order the screen reads.
TEST_P(PlayerJourneySettingsKeys, TabRingsEveryStopUntilItComesRound) {
  const SettingsTabCase& c = GetParam();
  MorvexJourney journey;
  journey.start(demo_scene(c.scene));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene(c.scene);
  journey.rest_pointer();
  tarn::testing::SceneRun copy(journey.driver->hooks(), window_scene(journey.scale));
  (void)copy.settle();
  const tarn::RgbaImage unfocused = copy.picture();
  const std::optional<tarn::Rect> screen = journey.box("settings");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(
      window_shows(journey, "Settings with nothing focused", unfocused, journey_region(*screen)));

  const Rgb ring = shown_bytes(AppPalette::make(1).ring);
  std::vector<std::string> stops;
  // The copy's pictures of the stops without a ring, for the failure.
  std::vector<std::pair<int, tarn::RgbaImage>> unringed;
  for (int tab = 1; tab <= 100; ++tab) {
    tab_on(copy.runtime(), false, [&] { (void)copy.frame(0.0); });
    (void)copy.settle();
    const std::optional<std::string> focused = copy.runtime().focus_state.focus.focused_key;
    ASSERT_TRUE(focused) << "Tab " << tab << " focused nothing";
    if (!stops.empty() && *focused == stops.front()) break;
    stops.push_back(*focused);
    SCOPED_TRACE("Tab " + std::to_string(tab) + " on " + *focused);
    const tarn::RgbaImage shown = copy.picture();
    const std::optional<tarn::Rect> box = focused_box(copy.runtime());
    ASSERT_TRUE(box);
    // Morvex's own controls ring themselves in the palette's colour,
    // outside their box; the window's caption buttons inside theirs, in
    // their glyph's colour, and the kit's selects and fields on their
    // edge, in the kit's.
    const bool kit_ring = focused->find("/tarn-caption/") != std::string::npos ||
                          focused->ends_with("-trigger") || focused->ends_with("/input");
    const RingSeen seen = ring_in(shown, unfocused, ring);
    const bool ringed = (seen.pixels >= 40 && ring_hugs(*box, seen)) ||
                        (kit_ring && ringed_along_edges(shown, unfocused, *box));
    EXPECT_TRUE(ringed) << describe(seen);
    if (!ringed) unringed.emplace_back(tab, shown);
    journey.x().tap_key("Tab");
    const tarn::Rect around{box->x - 8.0f, box->y - 8.0f, box->width + 16.0f, box->height + 16.0f};
    ASSERT_TRUE(window_shows(journey, "the ring at the stop", shown, journey_region(around)));
  }
  std::string all;
  for (const std::string& path : stops)
    all += path + "\n";
  EXPECT_GE(stops.size(), c.stops) << all;
  EXPECT_LT(stops.size(), 100u) << "the ring never came round:\n" << all;
  if (unringed.empty()) return;
  const std::filesystem::path folder = journey.session->write_failure(MorvexJourney::test_name());
  for (const auto& [tab, picture] : unringed)
    (void)tarn::write_png_file(picture, folder / ("stop-" + std::to_string(tab) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Tabs, PlayerJourneySettingsKeys,
                         ::testing::Values(SettingsTabCase{"Quick", "settings", 8},
                                           SettingsTabCase{"Recording", "recording", 8},
                                           SettingsTabCase{"Audio", "audio", 8},
                                           SettingsTabCase{"Advanced", "daemon", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest change of one channel between two pictures at a pixel.
int change_at(const tarn::RgbaImage& a, const tarn::RgbaImage& b, std::uint32_t x,
              std::uint32_t y) {
  const Rgb pa = pixel_at(a, x, y);
  const Rgb pb = pixel_at(b, x, y);
  int most = 0;
  for (std::size_t k = 0; k < 3; ++k)
    most = std::max(most, std::abs(int{pa[k]} - int{pb[k]}));
  return most;
}

struct HoverCase {
  const char* name;
  const char* key;
};

class PlayerJourneyHover : public ::testing::TestWithParam<HoverCase> {};

// The player moves the pointer onto a control: its fill lightens so that
// the eye sees it, ten levels or more of a channel where nothing but the
// fill is drawn (the control's corner inside its padding).
TEST_P(PlayerJourneyHover, TheControlUnderThePointerLightens) {
  MorvexJourney journey;
  journey.start(demo_scene("history"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  const std::optional<tarn::Rect> box = journey.box(GetParam().key);
  ASSERT_TRUE(box);
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> rest = settled_picture(journey);
  ASSERT_TRUE(rest);
  const auto x = static_cast<std::uint32_t>(box->x + 5);
  const auto y = static_cast<std::uint32_t>(box->y + box->height - 5);
  journey.point_at(*box);
  int seen = 0;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a hover fill one can see",
                                      [&] {
                                        auto grabbed = journey.x().grab(journey.window);
                                        seen = grabbed ? change_at(*grabbed, *rest, x, y) : 0;
                                        return seen >= 10;
                                      }))
      << "a change of " << seen;
}

INSTANTIATE_TEST_SUITE_P(Controls, PlayerJourneyHover,
                         ::testing::Values(HoverCase{"Button", "open-settings"},
                                           HoverCase{"Tab", "Ranked Solo"},
                                           HoverCase{"Card", "game-1"}),
                         [](const ::testing::TestParamInfo<HoverCase>& info) {
                           return info.param.name;
                         });

// Pixels that differ between two pictures outside a box grown by `margin`.
std::size_t changes_outside(const tarn::RgbaImage& a, const tarn::RgbaImage& b,
                            const tarn::Rect& box, float margin) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const bool inside = x + margin >= box.x && x <= box.x + box.width + margin &&
                          y + margin >= box.y && y <= box.y + box.height + margin;
      if (!inside && change_at(a, b, x, y) > 8) ++n;
    }
  }
  return n;
}

// The player rests the pointer on a button that shows only an icon (a
// game's options): after the delay a tooltip panel opens beside it; moving
// away closes it.
TEST(PlayerJourneyTooltip, AnIconButtonNamesItselfAfterTheDelay) {
  MorvexJourney journey;
  journey.start(demo_scene("history"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  const std::optional<tarn::Rect> box = journey.box("menu-0");
  ASSERT_TRUE(box);
  journey.rest_pointer();
  const std::optional<tarn::RgbaImage> rest = settled_picture(journey);
  ASSERT_TRUE(rest);
  journey.point_at(*box);
  std::size_t seen = 0;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a tooltip beside the button",
                                      [&] {
                                        auto grabbed = journey.x().grab(journey.window);
                                        seen = grabbed
                                                   ? changes_outside(*grabbed, *rest, *box, 8.0f)
                                                   : 0;
                                        return seen >= 300;
                                      }))
      << seen << " pixels changed around the button";
  journey.rest_pointer();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the tooltip gone", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && changes_outside(*grabbed, *rest, *box, 8.0f) == 0;
  }));
}

// The player middle-clicks on the History of scene "many" and moves the
// pointer below the click: the autoscroll cursor shows (32 by 32 with its
// hot spot in the middle) and the list keeps scrolling towards the
// pointer; `end` ends it, the arrow returns and the list stays where it
// got to.
void autoscroll_until(MorvexJourney& journey, const std::function<void()>& end) {
  journey.start(demo_scene("many"));
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("many");
  const std::optional<tarn::Rect> list = journey.box("games");
  ASSERT_TRUE(list);
  // Pictures with the pointer off the window show no hover: what differs
  // between two of them is the list's offset.
  journey.x().move_pointer_in(journey.window, -20, -20);
  const std::optional<tarn::RgbaImage> top = settled_picture(journey);
  ASSERT_TRUE(top);
  const auto anchor_x = static_cast<std::int32_t>(list->x + list->width / 2);
  const auto anchor_y = static_cast<std::int32_t>(list->y + 40);
  journey.x().move_pointer_in(journey.window, anchor_x, anchor_y);
  const std::optional<tarn::RgbaImage> at_anchor = settled_picture(journey);
  ASSERT_TRUE(at_anchor);
  const auto arrow = journey.x().cursor();
  ASSERT_TRUE(arrow) << arrow.error();

  journey.x().click(2);
  const auto autoscroll_cursor = [&] {
    const auto shown = journey.x().cursor();
    return shown && shown->width == 32 && shown->height == 32 && shown->hot_x == 16 &&
           shown->hot_y == 16 && shown->argb != arrow->argb;
  };
  ASSERT_TRUE(
      ::testing::journey_wait(*journey.session, "the autoscroll cursor", autoscroll_cursor));
  EXPECT_TRUE(picture_differences(*settled_picture(journey), *at_anchor).empty())
      << "the pointer at the anchor scrolls nothing";

  journey.x().move_pointer_in(journey.window, anchor_x, anchor_y + 100);
  std::optional<tarn::RgbaImage> moved;
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the list scrolls", [&] {
    auto grabbed = journey.x().grab(journey.window);
    if (!grabbed || picture_differences(*grabbed, *at_anchor).empty()) return false;
    moved = std::move(*grabbed);
    return true;
  }));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the list scrolls on", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && !picture_differences(*grabbed, *moved).empty();
  }));
  EXPECT_TRUE(autoscroll_cursor()) << "the cursor stays while it scrolls";

  end();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the arrow again", [&] {
    const auto shown = journey.x().cursor();
    return shown && shown->argb == arrow->argb;
  }));
  journey.x().move_pointer_in(journey.window, -20, -20);
  const std::optional<tarn::RgbaImage> stopped = settled_picture(journey);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(picture_differences(*stopped, *top).empty()) << "the offset stays";
  EXPECT_TRUE(picture_differences(*settled_picture(journey), *stopped).empty())
      << "nothing scrolls once it ended";
  const PictureRegion above_list{0, 0, UINT32_MAX, static_cast<std::uint32_t>(list->y)};
  EXPECT_EQ(picture_differences(*stopped, *top, above_list), "")
      << "the History still shows, with nothing opened";
}

TEST(PlayerJourneyAutoscroll, AMiddleClickScrollsTheHistoryUntilEscape) {
  MorvexJourney journey;
  autoscroll_until(journey, [&] { journey.x().tap_key("Escape"); });
}

// A left click ends it too, and is only that: the game card under the
// pointer does not open.
TEST(PlayerJourneyAutoscroll, ALeftClickEndsTheAutoscrollAndOpensNothing) {
  MorvexJourney journey;
  autoscroll_until(journey, [&] { journey.x().click(1); });
}

}  // namespace
}  // namespace morvex::app_testing
