// A player records a game from the tray: the tray host's menu starts and
// stops the recorder, the tray's icon and menu follow, the Recording
// screen opens and closes, and the desktop's notifications tell of it
// only while no Morvex window is in front.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "src/tests/morvex_journey_pixels.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// The tray host's bar along the screen's foot, this high.
constexpr std::uint32_t kTrayBar = 30;

// Where the tray host draws the icons of the bar: the columns whose
// pixels differ from the bar's own at its left end; none before an icon
// shows.
std::optional<tarn::Rect> tray_icons(MorvexJourney& journey) {
  auto screen = journey.x().grab(journey.x().root());
  if (!screen) return std::nullopt;
  const std::uint32_t top = screen->height - kTrayBar;
  const Rgb bar = pixel_at(*screen, 2, top + kTrayBar / 2);
  std::optional<std::uint32_t> left;
  std::uint32_t right = 0;
  for (std::uint32_t x = 0; x < screen->width; ++x)
    for (std::uint32_t y = top; y < screen->height; ++y)
      if (!near(pixel_at(*screen, x, y), bar, 8)) {
        if (!left) left = x;
        right = x;
        break;
      }
  if (!left) return std::nullopt;
  return tarn::Rect{static_cast<float>(*left), static_cast<float>(top),
                    static_cast<float>(right + 1 - *left), static_cast<float>(kTrayBar)};
}

// The tray host's picture of the icons.
std::optional<tarn::RgbaImage> tray_picture(MorvexJourney& journey, const tarn::Rect& icons) {
  auto screen = journey.x().grab(journey.x().root());
  if (!screen) return std::nullopt;
  tarn::RgbaImage part;
  part.width = static_cast<std::uint32_t>(icons.width);
  part.height = static_cast<std::uint32_t>(icons.height);
  for (std::uint32_t y = 0; y < part.height; ++y)
    for (std::uint32_t x = 0; x < part.width; ++x) {
      const std::size_t from =
          ((std::size_t{y} + static_cast<std::uint32_t>(icons.y)) * screen->width + x +
           static_cast<std::uint32_t>(icons.x)) *
          4;
      part.pixels.insert(part.pixels.end(), screen->pixels.begin() + static_cast<long>(from),
                         screen->pixels.begin() + static_cast<long>(from + 4));
    }
  return part;
}

// The tray's menu entries in the order the host shows them, separators
// skipped: the number of Down presses that reaches each.
enum class TrayEntry : std::uint8_t { Open = 1, Hide = 2, Record = 3, Quit = 4 };

// The player right-clicks Morvex's icon in the tray host's bar and picks
// an entry of the menu it opens, by the keyboard as the menu takes it.
void choose_in_tray(MorvexJourney& journey, const tarn::Rect& icons, TrayEntry entry) {
  journey.x().move_pointer(static_cast<std::int32_t>(icons.x + icons.width / 2),
                           static_cast<std::int32_t>(icons.y + icons.height / 2));
  const auto closed = journey.x().grab(journey.x().root());
  ASSERT_TRUE(closed);
  // The menu opens above the icon at the screen's right end, right of
  // the window, whose own pictures change as it runs.
  std::uint32_t left = 0;
  if (journey.x().window_mapped(journey.window))
    if (const auto shown = journey.x().geometry(journey.window))
      left = static_cast<std::uint32_t>(
          std::max(shown->x + static_cast<std::int32_t>(shown->width), 0));
  const PictureRegion beside{left, 0, closed->width - std::min(left, closed->width),
                             closed->height - kTrayBar};
  journey.x().click(3);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the tray's menu opens", [&] {
    auto now = journey.x().grab(journey.x().root());
    return now && !picture_differences(*now, *closed, beside).empty();
  }));
  for (int down = 0; down < static_cast<int>(entry); ++down) {
    journey.x().tap_key("Down");
    std::this_thread::sleep_for(50ms);
  }
  journey.x().tap_key("Return");
}

bool morvex_in_front(MorvexJourney& journey) {
  const std::vector<long> active =
      journey.x().property_values(journey.x().root(), "_NET_ACTIVE_WINDOW");
  return !active.empty() && static_cast<std::uint64_t>(active.front()) == journey.window;
}

// How many notifications of that title dunst showed: the summaries of
// its history, each a JSON text of its own.
std::size_t notifications_titled(MorvexJourney& journey, std::string_view title) {
  const std::string history = journey.session->notification_history();
  const std::string quoted = "\"" + std::string(title) + "\"";
  std::size_t count = 0;
  for (std::size_t at = history.find(quoted); at != std::string::npos;
       at = history.find(quoted, at + 1))
    ++count;
  return count;
}

// With the window in front, the player starts recording from the tray:
// the recorder starts, the icon and the menu's entry switch to recording,
// the window shows the Recording screen, and no notification pops up.
// The player hides the window from the tray and stops: "Recording
// stopped" pops up, the menu and icon switch back; starting again pops up
// "Recording started". Open Morvex shows the Recording screen; Stop with
// the window in front closes it, and History lists the new game, with no
// third notification.
TEST(PlayerJourneyRecording, TheTraysMenuStartsAndStopsARecording) {
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  // A tooling run keeps no tray.
  setup.args = {};
  setup.session.services = {::testing::SessionService::Tray,
                            ::testing::SessionService::Notifications};
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  AppState& copy = journey.driver->state();
  std::vector<std::string> items;
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "Morvex's icon in the tray", [&] {
    items = journey.session->tray_items();
    return !items.empty() && tray_icons(journey).has_value();
  }));
  const auto menu_has = [&](std::string_view label) {
    const std::vector<std::string> labels = journey.session->tray_menu_labels(items.front());
    return std::ranges::find(labels, label) != labels.end();
  };
  ASSERT_TRUE(menu_has("Start recording"))
      << items.front() << ": "
      << ::testing::PrintToString(journey.session->tray_menu_labels(items.front()));
  const std::optional<tarn::Rect> icons = tray_icons(journey);
  ASSERT_TRUE(icons);
  const std::optional<tarn::RgbaImage> idle = tray_picture(journey, *icons);
  ASSERT_TRUE(idle);
  const auto icon_is_idle = [&] {
    const std::optional<tarn::RgbaImage> now = tray_picture(journey, *icons);
    return now && picture_differences(*now, *idle).empty();
  };
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window in front", [&] {
    journey.x().ask_activate(journey.window);
    return ::testing::wait_until([&] { return morvex_in_front(journey); }, 1s);
  }));

  choose_in_tray(journey, *icons, TrayEntry::Record);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the tray switches to recording", [&] {
    return !journey.requests("startRecording").empty() && menu_has("Stop recording") &&
           !icon_is_idle();
  })) << journey.printed();
  copy.status.is_recording = true;
  copy.live_recording.begin();
  copy.go_to_screen(Screen::Recording);
  copy.show_notice("Recording started");
  const std::optional<tarn::Rect> title = journey.box("title-line");
  ASSERT_TRUE(title);
  EXPECT_TRUE(window_shows(journey, "the Recording screen", journey_region(*title)));
  EXPECT_EQ(notifications_titled(journey, "Recording started"), 0u)
      << journey.session->notification_history();

  choose_in_tray(journey, *icons, TrayEntry::Hide);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window hidden",
                                      [&] { return !journey.x().window_mapped(journey.window); }));
  choose_in_tray(journey, *icons, TrayEntry::Record);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "\"Recording stopped\" pops up", [&] {
    return notifications_titled(journey, "Recording stopped") == 1;
  })) << journey.printed();
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the tray switches back", [&] {
    return menu_has("Start recording") && icon_is_idle();
  }));
  choose_in_tray(journey, *icons, TrayEntry::Record);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "\"Recording started\" pops up", [&] {
    return notifications_titled(journey, "Recording started") == 1;
  })) << journey.printed();

  choose_in_tray(journey, *icons, TrayEntry::Open);
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the window shown in front", [&] {
    return journey.x().window_mapped(journey.window) && morvex_in_front(journey);
  }));
  EXPECT_TRUE(window_shows(journey, "the Recording screen again", journey_region(*title)));
  choose_in_tray(journey, *icons, TrayEntry::Record);
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the recorder stopped twice", [&] {
    return journey.requests("stopRecording").size() == 2 && icon_is_idle();
  }));
  copy.status.is_recording = false;
  copy.live_recording.clear();
  copy.go_to_screen(Screen::History);
  copy.show_notice("Recording stopped");
  ASSERT_TRUE(copy_reads_history(journey, 2));
  const std::optional<tarn::Rect> header = journey.box("history-title");
  ASSERT_TRUE(header);
  EXPECT_TRUE(window_shows(journey, "History with the two games", journey_region(*header)));
  EXPECT_EQ(notifications_titled(journey, "Recording stopped"), 1u)
      << journey.session->notification_history();
}

}  // namespace
}  // namespace morvex::app_testing
