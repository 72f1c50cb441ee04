// A player's journeys with the window itself, in a desktop session of
// their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "tarn/runtime/commit/caption_button.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// WCAG's relative luminance of an sRGB pixel.
double luminance(const tarn::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  const auto linear = [](std::uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(image.pixels[i]) + 0.7152 * linear(image.pixels[i + 1]) +
         0.0722 * linear(image.pixels[i + 2]);
}

// The contrast of a caption button's glyph with its own background: the
// button's corner pixel is its background, the pixel of its glyph box
// farthest from it in luminance is the glyph.
double glyph_contrast(const tarn::RgbaImage& image, std::uint32_t left, std::uint32_t width,
                      std::uint32_t height) {
  const double back = luminance(image, left + 2, 2);
  double far = back;
  const std::uint32_t box = 12;
  for (std::uint32_t y = height / 2 - box / 2; y < height / 2 + box / 2; ++y) {
    for (std::uint32_t x = left + width / 2 - box / 2; x < left + width / 2 + box / 2; ++x) {
      const double l = luminance(image, x, y);
      if (std::abs(l - back) > std::abs(far - back)) far = l;
    }
  }
  return (std::max(back, far) + 0.05) / (std::min(back, far) + 0.05);
}

struct CaptionLook {
  const char* name;
  const char* theme;
  // The contrast theme forced on the program, by one of its names.
  const char* contrast_theme;
};

class PlayerJourneyCaption : public ::testing::TestWithParam<CaptionLook> {};

// The player finds the window's buttons: each of minimise, maximise and
// close shows its glyph at 3:1 or more against what is behind it, at rest
// and with the pointer on it, on a dark desktop, a light one, and a
// contrast theme named as the desktop's theme and forced by its name.
TEST_P(PlayerJourneyCaption, TheCaptionButtonsGlyphsStandOut) {
  const CaptionLook& look = GetParam();
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.recorder = false;
  setup.args = {"--snap=demo", "--scene", "history"};
  setup.session.settings = {{"Net/ThemeName", std::string(look.theme)}};
  std::optional<testing::ScopedEnv> contrast;
  if (look.contrast_theme != nullptr) contrast.emplace("TARN_CONTRAST", look.contrast_theme);
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  const auto width = static_cast<std::uint32_t>(tarn::caption_button_width(1.0f));
  const auto height = static_cast<std::uint32_t>(kWindowCaption);
  const char* names[] = {"minimise", "maximise", "close"};
  for (std::uint32_t button = 0; button < 3; ++button) {
    SCOPED_TRACE(names[button]);
    for (const bool hovered : {false, true}) {
      SCOPED_TRACE(hovered ? "hovered" : "at rest");
      auto shown = journey.x().geometry(journey.window);
      ASSERT_TRUE(shown);
      const std::uint32_t left = shown->width - (3 - button) * width;
      if (hovered) {
        journey.x().move_pointer_in(journey.window, static_cast<std::int32_t>(left + width / 2),
                                    static_cast<std::int32_t>(height / 2));
      } else {
        journey.x().move_pointer_in(journey.window, 300, 400);
      }
      double seen = 0.0;
      EXPECT_TRUE(::testing::journey_wait(
          *journey.session, "a glyph at 3:1",
          [&] {
            auto grabbed = journey.x().grab(journey.window);
            seen = grabbed ? glyph_contrast(*grabbed, left, width, height) : 0.0;
            return seen >= 3.0;
          }))
          << "contrast " << seen;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, PlayerJourneyCaption,
                         ::testing::Values(CaptionLook{"Dark", "Adwaita-dark", nullptr},
                                           CaptionLook{"Light", "Adwaita", nullptr},
                                           CaptionLook{"HighContrast", "HighContrast", "desert"}),
                         [](const ::testing::TestParamInfo<CaptionLook>& info) {
                           return info.param.name;
                         });

bool maximised(MorvexJourney& journey) {
  const std::vector<std::string> states =
      journey.x().property_atoms(journey.window, "_NET_WM_STATE");
  return std::find(states.begin(), states.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != states.end();
}

// The player double-clicks the title bar: the window fills the screen;
// again, and it is back where it was, and after the second release it
// stays there while the pointer moves on (no move left running).
TEST(PlayerJourneyWindow, DoubleClickOnTheCaptionMaximisesAndRestores) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  const auto gap = journey.session->options().double_click_time / 4;
  journey.x().move_pointer_in(journey.window, 500, static_cast<std::int32_t>(kWindowCaption / 2));
  journey.x().double_click(1, gap);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window maximised",
                                      [&] { return maximised(journey); }));
  journey.x().move_pointer_in(journey.window, 500, static_cast<std::int32_t>(kWindowCaption / 2));
  journey.x().double_click(1, gap);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window back at its place", [&] {
    return !maximised(journey) && journey.x().geometry(journey.window) == before;
  }));
  // With no button held the pointer moves alone; a move left running
  // would carry the window with it.
  for (int step = 1; step <= 5; ++step) {
    journey.x().move_pointer(before->x + 500 + 40 * step, before->y + 24 + 30 * step);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(
      ::testing::wait_until([&] { return journey.x().geometry(journey.window) != before; }, 1s))
      << "the window moved with a released pointer";
}

// The player drags the title bar: the window follows the pointer.
TEST(PlayerJourneyWindow, DraggingTheCaptionMovesTheWindow) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  journey.x().move_pointer_in(journey.window, 500, static_cast<std::int32_t>(kWindowCaption / 2));
  journey.x().drag_to(before->x + 500 - 150, before->y + 24 + 60, 16);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window moved by the drag", [&] {
    const auto now = journey.x().geometry(journey.window);
    return now && now->x < before->x - 100 && now->y > before->y + 30;
  }));
}

struct EdgeDrag {
  const char* name;
  // Where the press lands, as a fraction of the window's width and height
  // (0 the left or top edge, 1 the right or bottom one), 3 pixels inside.
  float across;
  float down;
  // How far the pointer moves, in pixels.
  std::int32_t dx;
  std::int32_t dy;
  // How the window's left and top edges follow: the left and top edges
  // move with the pointer, the right and bottom ones stay, and the other
  // way round.
  bool moves_left;
  bool moves_top;
};

class PlayerJourneyEdgeResize : public ::testing::TestWithParam<EdgeDrag> {};

// The player drags an edge or a corner of the window: the window manager
// resizes it with the pointer, the edge across from it stays put, and the
// window draws at its new size, its close button at its new right end.
TEST_P(PlayerJourneyEdgeResize, DraggingAnEdgeResizesTheWindow) {
  const EdgeDrag& drag = GetParam();
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  const auto inside = [](float fraction, std::uint32_t length) {
    return fraction <= 0.0f   ? 3
           : fraction >= 1.0f ? static_cast<std::int32_t>(length) - 4
                              : static_cast<std::int32_t>(fraction * static_cast<float>(length));
  };
  const std::int32_t x = inside(drag.across, before->width);
  const std::int32_t y = inside(drag.down, before->height);
  journey.x().move_pointer_in(journey.window, x, y);
  std::this_thread::sleep_for(100ms);
  journey.x().drag_to(before->x + x + drag.dx, before->y + y + drag.dy, 16);
  ::testing::Xvfb::Geometry want = *before;
  want.width = static_cast<std::uint32_t>(static_cast<std::int32_t>(before->width) +
                                          (drag.moves_left ? -drag.dx : drag.dx));
  want.height = static_cast<std::uint32_t>(static_cast<std::int32_t>(before->height) +
                                           (drag.moves_top ? -drag.dy : drag.dy));
  if (drag.moves_left) want.x += drag.dx;
  if (drag.moves_top) want.y += drag.dy;
  std::optional<::testing::Xvfb::Geometry> now;
  const auto close_enough = [](std::int64_t a, std::int64_t b) { return std::abs(a - b) <= 2; };
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window takes the dragged size",
                                      [&] {
                                        now = journey.x().geometry(journey.window);
                                        return now && close_enough(now->x, want.x) &&
                                               close_enough(now->y, want.y) &&
                                               close_enough(now->width, want.width) &&
                                               close_enough(now->height, want.height);
                                      }))
      << [&] {
           return now ? std::to_string(now->width) + " x " + std::to_string(now->height) + " at " +
                            std::to_string(now->x) + ", " + std::to_string(now->y)
                      : std::string("no geometry");
         }();
  ASSERT_TRUE(now);
  const auto button = static_cast<std::uint32_t>(tarn::caption_button_width(1.0f));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window drawn at its new size", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && grabbed->width == now->width && grabbed->height == now->height &&
           glyph_contrast(*grabbed, now->width - button, button,
                          static_cast<std::uint32_t>(kWindowCaption)) >= 3.0;
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PlayerJourneyEdgeResize,
    ::testing::Values(EdgeDrag{"Right", 1.0f, 0.5f, 120, 0, false, false},
                      EdgeDrag{"Bottom", 0.5f, 1.0f, 0, 80, false, false},
                      EdgeDrag{"Left", 0.0f, 0.5f, -100, 0, true, false},
                      EdgeDrag{"Top", 0.5f, 0.0f, 0, -60, false, true},
                      EdgeDrag{"BottomRight", 1.0f, 1.0f, 60, 40, false, false},
                      EdgeDrag{"TopLeft", 0.0f, 0.0f, -50, -30, true, true}),
    [](const ::testing::TestParamInfo<EdgeDrag>& info) { return info.param.name; });

bool minimised(MorvexJourney& journey) {
  return !journey.x().window_mapped(journey.window);
}

// Whether two grabs in a row came to agree: what the window shows after a
// change of size, before the player aims at it.
::testing::AssertionResult settles(MorvexJourney& journey) {
  std::optional<tarn::RgbaImage> last;
  return ::testing::journey_wait(*journey.session, "the window settles", [&] {
    auto grabbed = journey.x().grab(journey.window);
    const bool same = grabbed && last && picture_differences(*grabbed, *last).empty();
    if (grabbed) last = std::move(*grabbed);
    return same;
  });
}

// Where a caption button sits in the window as it is drawn now: its
// centre, 0 minimise, 1 maximise, 2 close.
void point_at_caption_button(MorvexJourney& journey, std::uint32_t button) {
  const auto shown = journey.x().geometry(journey.window);
  ASSERT_TRUE(shown);
  const auto width = static_cast<std::uint32_t>(tarn::caption_button_width(1.0f));
  journey.x().move_pointer_in(
      journey.window, static_cast<std::int32_t>(shown->width - (3 - button) * width + width / 2),
      static_cast<std::int32_t>(kWindowCaption / 2));
}

// A pager or a taskbar asks openbox to maximise the window and to give it
// back: the window fills the screen and draws at that size (its caption's
// close button at the screen's right edge), then returns to its place;
// minimised, it leaves the screen, and an activation brings it back
// where it was.
TEST(PlayerJourneyWindow, TheWindowManagerMaximisesRestoresAndMinimisesIt) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  const std::uint32_t screen = journey.session->options().width;
  journey.x().ask_wm_state(journey.window, true, "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window fills the screen", [&] {
    const auto now = journey.x().geometry(journey.window);
    auto grabbed = journey.x().grab(journey.window);
    return maximised(journey) && now && now->width == screen && grabbed &&
           grabbed->width == screen &&
           glyph_contrast(*grabbed,
                          screen - static_cast<std::uint32_t>(tarn::caption_button_width(1.0f)),
                          static_cast<std::uint32_t>(tarn::caption_button_width(1.0f)),
                          static_cast<std::uint32_t>(kWindowCaption)) >= 3.0;
  }));
  journey.x().ask_wm_state(journey.window, false, "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window back at its place", [&] {
    return !maximised(journey) && journey.x().geometry(journey.window) == before;
  }));
  journey.x().iconify(journey.window);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window minimised",
                                      [&] { return minimised(journey); }));
  journey.x().ask_activate(journey.window);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window shown again", [&] {
    return !minimised(journey) && journey.x().geometry(journey.window) == before;
  }));
}

// The player uses the window's own buttons: maximise fills the screen,
// the same button (now at the screen's edge) restores, minimise takes the
// window off the screen until the taskbar brings it back.
TEST(PlayerJourneyWindow, TheCaptionButtonsMaximiseRestoreAndMinimise) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  point_at_caption_button(journey, 1);
  journey.x().click(1);
  const std::uint32_t screen = journey.session->options().width;
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window maximised", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return maximised(journey) && grabbed && grabbed->width == screen;
  }));
  // The player sees the restore button where the window now draws it.
  point_at_caption_button(journey, 1);
  EXPECT_TRUE(settles(journey));
  journey.x().click(1);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window restored", [&] {
    return !maximised(journey) && journey.x().geometry(journey.window) == before;
  }));
  point_at_caption_button(journey, 0);
  EXPECT_TRUE(settles(journey));
  journey.x().click(1);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window minimised",
                                      [&] { return minimised(journey); }));
  journey.x().ask_activate(journey.window);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window shown again",
                                      [&] { return !minimised(journey); }));
}

// The player starts Morvex again while it runs minimised: the second
// program hands over to the first and ends, and the running window comes
// back where it was.
TEST(PlayerJourneyWindow, ASecondMorvexShowsTheRunningWindow) {
  MorvexJourney journey;
  // As a player starts it: no tooling flag, which would let a second run
  // beside the first.
  MorvexJourney::Setup setup;
  setup.args = {};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<::testing::Xvfb::Geometry> before = journey.x().geometry(journey.window);
  ASSERT_TRUE(before);
  journey.x().iconify(journey.window);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window minimised",
                                      [&] { return minimised(journey); }));
  auto second = journey.session->launch({MORVEX_EXE}, "second-morvex");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->wait_exit(20s), 0) << journey.printed();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the running window shown again", [&] {
    return !minimised(journey) && journey.x().geometry(journey.window) == before;
  }));
  EXPECT_TRUE(journey.morvex.running());
}

// Alt+Space opens the window's menu under the caption, as a window
// manager's would; Escape takes it down.
TEST(PlayerJourneyWindow, AltSpaceOpensTheWindowMenu) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  journey.rest_pointer();
  auto idle = journey.x().grab(journey.window);
  ASSERT_TRUE(idle);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window settles", [&] {
    auto again = journey.x().grab(journey.window);
    const bool same = again && picture_differences(*again, *idle).empty();
    if (again) idle = std::move(again);
    return same;
  }));
  const PictureRegion below{0, static_cast<std::uint32_t>(kWindowCaption), 220, 220};
  journey.x().tap_chord({"Alt_L"}, "space");
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a menu under the caption", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && !picture_differences(*grabbed, *idle, below).empty();
  }));
  journey.x().tap_key("Escape");
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the menu gone", [&] {
    auto grabbed = journey.x().grab(journey.window);
    return grabbed && picture_differences(*grabbed, *idle, below).empty();
  }));
}

struct CloseCase {
  const char* name;
  bool tray;
};

class PlayerJourneyClose : public ::testing::TestWithParam<CloseCase> {};

// The player closes the window through the window manager: with a tray
// host on the desktop the window goes and the program stays in the tray;
// without one the program ends, with status 0.
TEST_P(PlayerJourneyClose, ClosingHidesToTheTrayOrQuits) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.args = {};
  if (GetParam().tray) setup.session.services = {::testing::SessionService::Tray};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  if (GetParam().tray) {
    ASSERT_TRUE(::testing::journey_wait(*journey.session, "the tray holds Morvex's icon",
                                        [&] { return !journey.session->tray_items().empty(); }));
  }
  journey.x().send_close(journey.window);
  if (GetParam().tray) {
    EXPECT_TRUE(::testing::journey_wait(*journey.session, "the window hidden",
                                        [&] { return minimised(journey); }));
    EXPECT_TRUE(journey.morvex.running()) << journey.printed();
    EXPECT_FALSE(journey.session->tray_items().empty());
  } else {
    EXPECT_EQ(journey.morvex.wait_exit(20s), 0) << journey.printed();
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerJourneyClose,
                         ::testing::Values(CloseCase{"WithATray", true},
                                           CloseCase{"WithoutATray", false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return info.param.name;
                         });

// The window carries its icon for the taskbar and the window switcher:
// _NET_WM_ICON holds at least one picture (width, height, then its
// pixels).
TEST(PlayerJourneyWindow, TheWindowHasItsIcon) {
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  const std::vector<long> icon = journey.x().property_values(journey.window, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u);
  EXPECT_GT(icon[0], 0);
  EXPECT_GT(icon[1], 0);
  EXPECT_GE(icon.size(), 2u + static_cast<std::size_t>(icon[0] * icon[1]));
}

// On a desktop of 144 dots per inch the window opens at one and a half
// times its size, 1800 x 1200 pixels, with its top left corner on the
// screen, where the player can reach its caption.
TEST(PlayerJourneyWindow, AHighDpiDesktopPlacesTheScaledWindowOnTheScreen) {
  MorvexJourney journey;
  MorvexJourney::Setup setup = demo_history();
  setup.session.resources = "Xft.dpi:\t144\n";
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "an 1800 x 1200 window on the screen",
                                      [&] {
                                        const auto now = journey.x().geometry(journey.window);
                                        return now && now->width == 1800 && now->height == 1200 &&
                                               now->x >= 0 && now->y >= 0;
                                      }))
      << [&] {
           const auto now = journey.x().geometry(journey.window);
           return now ? std::to_string(now->width) + " x " + std::to_string(now->height) + " at " +
                            std::to_string(now->x) + ", " + std::to_string(now->y)
                      : std::string("no geometry");
         }();
}

}  // namespace
}  // namespace morvex::app_testing
